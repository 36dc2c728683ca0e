/*
 * Keeps a small local certificate authority and a server certificate signed by it in one folder,
 * reusing what is there while it still fits. The authority is settled first, because the server
 * certificate is checked against its public key and signed with its private key. A replaced
 * authority therefore makes the old server certificate fail its check, and a new one is issued in
 * the same run. Certificates are built in a fixed order: fields, issuer, extensions, signature,
 * then the files.
 */
#include "server/certs.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <stdexcept>

#include "server/atomic_file.h"

namespace gearyard::db {
namespace {

namespace fs = std::filesystem;

constexpr long kCaDays = 3650;
constexpr long kServerDays = 397;
// Applies to both certificates: one made for 397 days is replaced by the first run after about day
// 367.
constexpr long kRenewBeforeDays = 30;
constexpr std::size_t kMaxPemBytes = 1 << 20;

// One deleter with an overload per OpenSSL type, so each unique_ptr calls the matching free
// function on every exit, including a throw.
struct Free {
  void operator()(X509* p) const { X509_free(p); }
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
  void operator()(BIGNUM* p) const { BN_free(p); }
  void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
};
using X509Ptr = std::unique_ptr<X509, Free>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Free>;
using BioPtr = std::unique_ptr<BIO, Free>;

[[noreturn]] void openssl_fail(const std::string& what) {
  char buf[256] = "unknown error";
  // Takes the earliest queued error and then empties the queue, so leftovers cannot show up in a
  // later message. With nothing queued the text stays "unknown error".
  if (const unsigned long code = ERR_get_error()) ERR_error_string_n(code, buf, sizeof buf);
  ERR_clear_error();
  throw std::runtime_error(what + ": " + buf);
}

bool is_ip(const std::string& name) {
  unsigned char buf[sizeof(in6_addr)];
  return inet_pton(AF_INET, name.c_str(), buf) == 1 || inet_pton(AF_INET6, name.c_str(), buf) == 1;
}

// Checks length and characters only. Commas and colons must stay out, because the names are later
// joined into an extension string where both are syntax.
bool is_host_name(const std::string& name) {
  if (name.empty() || name.size() > 253) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '*';
  });
}

KeyPtr make_key() {
  KeyPtr key(EVP_EC_gen("P-256"));
  if (!key) openssl_fail("cannot make a key");
  return key;
}

std::string pem_of(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) openssl_fail("cannot encode a certificate");
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  // The data pointer belongs to the BIO, so the bytes are copied before the BIO is freed on
  // return.
  return std::string(data, static_cast<std::size_t>(n));
}

std::string pem_of(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  // No cipher or passphrase is given, so the PEM text holds the key unencrypted; write_key relies
  // on file mode 0600 to keep it private.
  if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    openssl_fail("cannot encode a key");
  }
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(n));
}

// nullptr when the file is missing or does not hold a certificate / key.
X509Ptr load_cert(const fs::path& file) {
  if (!fs::is_regular_file(file)) return nullptr;
  // A file that cannot be read or exceeds the limit throws here, unlike one with unusable content,
  // which gives nullptr and leads to a replacement.
  const std::string pem = read_file(file, kMaxPemBytes);
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  X509Ptr cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  ERR_clear_error();
  return cert;
}

KeyPtr load_key(const fs::path& file) {
  if (!fs::is_regular_file(file)) return nullptr;
  const std::string pem = read_file(file, kMaxPemBytes);
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  KeyPtr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  ERR_clear_error();
  return key;
}

void add_ext(X509* cert, X509V3_CTX* ctx, int nid, const std::string& value) {
  // The context tells OpenSSL which certificates values such as "hash" and "keyid" refer to, so
  // the public key must already be set. X509_add_ext stores a copy, hence the extension is still
  // freed here.
  std::unique_ptr<X509_EXTENSION, Free> ext(X509V3_EXT_conf_nid(nullptr, ctx, nid, value.c_str()));
  if (!ext || X509_add_ext(cert, ext.get(), -1) != 1) openssl_fail("cannot add extension " + value);
}

X509Ptr new_cert(EVP_PKEY* key, const std::string& common_name, long days) {
  X509Ptr cert(X509_new());
  if (!cert) openssl_fail("cannot make a certificate");
  std::unique_ptr<BIGNUM, Free> serial(BN_new());
  // The serial is random with at most 127 bits, so it stays positive and within the 20 bytes X.509
  // allows. Version 2 is the encoding of X.509 v3, which extensions need. The start lies an hour
  // back so that clients with slightly slow clocks accept a fresh certificate, while the end
  // counts from now.
  if (!serial || BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
      !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) ||
      X509_set_version(cert.get(), 2) != 1 ||
      !X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) ||
      !X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 86400L) ||
      X509_set_pubkey(cert.get(), key) != 1) {
    openssl_fail("cannot fill a certificate");
  }
  X509_NAME* name = X509_get_subject_name(cert.get());
  const auto add = [&](const char* field, const std::string& value) {
    if (X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0) != 1) {
      openssl_fail("cannot name a certificate");
    }
  };
  add("O", "Gearyard");
  add("CN", common_name);
  return cert;
}

void sign(X509* cert, EVP_PKEY* key) {
  // The signature covers the issuer and extensions, so this comes after all of them are set.
  // X509_sign returns the signature's length on success, hence the test against zero.
  if (X509_sign(cert, key, EVP_sha256()) <= 0) openssl_fail("cannot sign a certificate");
}

std::vector<std::string> wanted_names(const std::vector<std::string>& extra) {
  std::vector<std::string> names = {"localhost", "127.0.0.1", "::1"};
  for (const auto& n : extra) {
    // Duplicates are found by exact text, so asking for "localhost" again adds nothing, but
    // another spelling of the same address is kept.
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  }
  return names;
}

bool covers(X509* cert, const std::vector<std::string>& names) {
  for (const auto& n : names) {
    const int ok = is_ip(n) ? X509_check_ip_asc(cert, n.c_str(), 0)
                            : X509_check_host(cert, n.c_str(), n.size(), 0, nullptr);
    // The OpenSSL checks return 1 for a match, 0 for none and a negative value for an error, so
    // only 1 counts. Names in the certificate beyond the wanted ones do no harm, and dropping a
    // name does not cause a reissue.
    if (ok != 1) return false;
  }
  return true;
}

bool expires_soon(X509* cert) {
  time_t limit = std::time(nullptr) + kRenewBeforeDays * 86400L;
  return X509_cmp_time(X509_get0_notAfter(cert), &limit) < 0;
}

void write_key(const fs::path& file, EVP_PKEY* key) { write_file_atomic(file, pem_of(key), 0600); }

// A private key readable by others is made private again.
void tighten(const fs::path& file, CertificateReport& report) {
  struct stat st {};
  // The mask selects the group and other bits: 0640 leaves 040 and is tightened, 0600 leaves 0 and
  // is kept.
  if (stat(file.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
    chmod(file.c_str(), 0600);
    report.notes.push_back("made " + file.string() + " private (mode 0600)");
  }
}

}  // namespace

TlsFiles ensure_local_certificates(const fs::path& folder, const std::vector<std::string>& names,
                                   CertificateReport* report_out) {
  // Filled locally and handed over at the end, so the caller's report is untouched if something
  // throws.
  CertificateReport report;
  for (const auto& n : names) {
    if (!is_ip(n) && !is_host_name(n)) throw std::runtime_error("not a host name or address: " + n);
  }
  fs::create_directories(folder);
  TlsFiles files{folder / "ca.pem", folder / "server.pem", folder / "server-key.pem"};
  const fs::path ca_key_file = folder / "ca-key.pem";

  X509Ptr ca = load_cert(files.ca);
  KeyPtr ca_key = load_key(ca_key_file);
  if (!ca || !ca_key || X509_check_private_key(ca.get(), ca_key.get()) != 1 || expires_soon(ca.get())) {
    ERR_clear_error();
    if (fs::exists(files.ca)) {
      report.notes.push_back("the CA in " + files.ca.string() +
                             " was unusable or expiring and was replaced: hand out the new one");
    }
    ca_key = make_key();
    ca = new_cert(ca_key.get(), "Gearyard local database CA", kCaDays);
    // Subject and issuer are the same, which together with signing by its own key makes this a
    // self-signed root.
    X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, ca.get(), ca.get(), nullptr, nullptr, 0);
    // pathlen:0 lets this authority sign server certificates but no further authorities below it.
    add_ext(ca.get(), &ctx, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    add_ext(ca.get(), &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    add_ext(ca.get(), &ctx, NID_subject_key_identifier, "hash");
    sign(ca.get(), ca_key.get());
    // The key goes first. If writing the certificate then fails, the new key does not match the
    // old certificate, and the next run notices and makes a fresh pair.
    write_key(ca_key_file, ca_key.get());
    write_file_atomic(files.ca, pem_of(ca.get()), 0644);
    report.made_ca = true;
  }
  tighten(ca_key_file, report);

  const std::vector<std::string> wanted = wanted_names(names);
  X509Ptr server = load_cert(files.cert);
  KeyPtr server_key = load_key(files.key);
  // Borrowed from the authority's certificate, which has to outlive it; it is not freed here.
  EVP_PKEY* ca_public = X509_get0_pubkey(ca.get());
  // The null tests come first because the later checks dereference both. Asking for a name the
  // certificate lacks is enough to make it unusable.
  const bool usable = server && server_key && X509_check_private_key(server.get(), server_key.get()) == 1 &&
                      X509_verify(server.get(), ca_public) == 1 && covers(server.get(), wanted) &&
                      !expires_soon(server.get());
  // Failed checks can leave errors queued, which would otherwise be reported as the cause of a
  // later failure.
  ERR_clear_error();
  if (!usable) {
    server_key = make_key();
    server = new_cert(server_key.get(), "localhost", kServerDays);
    X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
    std::string san;
    for (const auto& n : wanted) {
      if (!san.empty()) san += ',';
      san += (is_ip(n) ? "IP:" : "DNS:") + n;
    }
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The authority is passed as issuer so that the authority key identifier below can be taken
    // from its subject key identifier.
    X509V3_set_ctx(&ctx, ca.get(), server.get(), nullptr, nullptr, 0);
    add_ext(server.get(), &ctx, NID_basic_constraints, "critical,CA:FALSE");
    add_ext(server.get(), &ctx, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    add_ext(server.get(), &ctx, NID_ext_key_usage, "serverAuth");
    add_ext(server.get(), &ctx, NID_subject_key_identifier, "hash");
    add_ext(server.get(), &ctx, NID_authority_key_identifier, "keyid:always");
    add_ext(server.get(), &ctx, NID_subject_alt_name, san);
    sign(server.get(), ca_key.get());
    write_key(files.key, server_key.get());
    write_file_atomic(files.cert, pem_of(server.get()), 0644);
    report.issued_server = true;
  }
  // Runs for a kept key too, since its mode may have been changed since it was written.
  tighten(files.key, report);
  if (report_out) *report_out = std::move(report);
  return files;
}

std::vector<std::string> local_addresses() {
  std::vector<std::string> out;
  ifaddrs* list = nullptr;
  // A failed query gives an empty list rather than an error.
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    // An interface may have no address at all, so the pointer is tested before its family is read;
    // interfaces that are down are left out.
    if (!it->ifa_addr || !(it->ifa_flags & IFF_UP)) continue;
    char buf[INET6_ADDRSTRLEN] = {};
    if (it->ifa_addr->sa_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr, buf, sizeof buf);
    } else if (it->ifa_addr->sa_family == AF_INET6) {
      const auto* a6 = reinterpret_cast<sockaddr_in6*>(it->ifa_addr);
      if (IN6_IS_ADDR_LINKLOCAL(&a6->sin6_addr)) continue;  // needs a zone; clients cannot name it
      inet_ntop(AF_INET6, &a6->sin6_addr, buf, sizeof buf);
    } else {
      continue;
    }
    // The same address can appear on several interfaces and is listed once, in the order found.
    if (std::find(out.begin(), out.end(), buf) == out.end()) out.emplace_back(buf);
  }
  freeifaddrs(list);
  return out;
}

}  // namespace gearyard::db
