/*
 * The receiver is looked up once, at creation; the name is read from the row at each press, so the
 * vote goes to the machine the row shows then.
 */
#include "editor/rating_change.h"

#include "editor/interface_paths.h"
#include "editor/ui_bridge.h"
#include "model/catalogue/scene_names.h"
#include "model/catalogue/service_messages.h"
#include "platform/core/scene.h"

namespace gy {

void rating_change::on_create() { firebase_manager = scene().find_with_tag(tag::SharedDatabase); }

void rating_change::ChangeRating() {
  SceneObject* row = obj().parent();
  if (!firebase_manager || !row) return;
  const std::string name = get_text(row->find(ui_part::EntryName));
  firebase_manager->send(rating_pluse ? msg::shared_list::VoteUp : msg::shared_list::VoteDown, name);
}

}  // namespace gy
