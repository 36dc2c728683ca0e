# Installs the built game into a scratch prefix and plays it from another folder, headless, with a
# home and data folder of its own: it must find its content beside its bin/ folder, keep its data
# in the XDG data folder, and carry the desktop entry, the icon and the machine files' MIME type.
set(prefix ${OUT}/install-prefix)
set(elsewhere ${OUT}/install-elsewhere)
file(REMOVE_RECURSE ${prefix} ${elsewhere})
file(MAKE_DIRECTORY ${elsewhere}/home ${elsewhere}/xdg)

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${out}${err}")
endif()
foreach(f bin/gearyard bin/gearyard-machine bin/gearyard-db share/gearyard/content/scene.json
          share/gearyard/content/lang/interface.json share/applications/gearyard.desktop
          share/icons/hicolor/256x256/apps/gearyard.png share/mime/packages/gearyard.xml
          share/icons/hicolor/256x256/mimetypes/application-x-gearyard-machine.png)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "the install has no ${f}")
  endif()
endforeach()
file(READ ${prefix}/share/applications/gearyard.desktop entry)
foreach(line "Exec=${prefix}/bin/gearyard --machine %f" "MimeType=application/x-gearyard-machine;" "Icon=gearyard")
  string(FIND "${entry}" "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry lacks \"${line}\":\n${entry}")
  endif()
endforeach()
file(READ ${prefix}/share/mime/packages/gearyard.xml mime)
string(FIND "${mime}" "<glob pattern=\"*.rgm\"/>" at)
if(at LESS 0)
  message(FATAL_ERROR "the MIME type does not claim *.rgm files")
endif()

foreach(tool gearyard gearyard-machine gearyard-db)
  execute_process(COMMAND ${prefix}/bin/${tool} --help RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "Usage|usage|${tool}")
    message(FATAL_ERROR "${tool} --help failed (${rc}): ${out}")
  endif()
endforeach()

# From another folder, with the source tree's content out of reach of the environment, as a
# desktop start would, opening a machine file.
file(COPY ${SOURCE}/content/temp.rgm DESTINATION ${elsewhere})
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=GEARYARD_CONTENT HOME=${elsewhere}/home
                        XDG_DATA_HOME=${elsewhere}/xdg
                        ${prefix}/bin/gearyard --headless --frames 60 --machine temp.rgm --report report.json
                WORKING_DIRECTORY ${elsewhere} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed game did not run (${rc}): ${out}${err}")
endif()
if(NOT EXISTS ${elsewhere}/report.json)
  message(FATAL_ERROR "the installed game wrote no report: ${out}${err}")
endif()
file(READ ${elsewhere}/report.json report)
if(NOT report MATCHES "\"mode\": *\"editor\"")
  message(FATAL_ERROR "the installed game is not in the editor: ${report}")
endif()
if(NOT EXISTS ${elsewhere}/xdg/gearyard/settings.sqlite)
  message(FATAL_ERROR "the installed game kept no settings in the XDG data folder")
endif()
file(GLOB stray ${elsewhere}/*.sqlite ${elsewhere}/saves1)
if(stray)
  message(FATAL_ERROR "the installed game wrote into the folder it was started from: ${stray}")
endif()
file(REMOVE_RECURSE ${prefix} ${elsewhere})
