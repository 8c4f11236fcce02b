/*
 * Keeps generic-password items in memory as a map from service, account and access group to a
 * value and a label, loaded from a JSON file and written back whole. reload() parses outside the
 * lock and swaps the result in. set() and remove() change a copy, write it through writeLocked(),
 * and keep the copy only once the file is written, so memory and file stay alike. Values are
 * stored base64-encoded so that any bytes survive JSON.
 */
#include "sys/keychain.h"

#include <openssl/evp.h>

#include <nlohmann/json.hpp>

#include "sys/log.h"
#include "sys/paths.h"

namespace sys {

namespace fs = std::filesystem;

namespace {
fs::path standardFile() { return dataDir() / "keychain.json"; }

// Item values are bytes; base64 keeps them intact in JSON.
std::string base64(const std::string& bytes) {
    // Four characters for each started group of three bytes, plus one for the terminating zero
    // that EVP_EncodeBlock writes: 5 bytes give 4*((5+2)/3)+1 = 9, and n comes back 8.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// Nothing for a text that is not whole base64: OpenSSL's decoder would read a "=" inside it as
// zero bits and give bytes that were never stored.
std::optional<std::string> unbase64(const std::string& text) {
    // Whole base64 comes in groups of four, and only the last one or two characters may be '=';
    // the loop below checks everything before them.
    if (text.size() % 4) return std::nullopt;
    const size_t pad = text.size() >= 2 && text.compare(text.size() - 2, 2, "==") == 0 ? 2
                       : !text.empty() && text.back() == '='                          ? 1
                                                                                       : 0;
    for (size_t i = 0; i < text.size() - pad; ++i) {
        const char c = text[i];
        const bool digit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!digit) return std::nullopt;
    }
    if (text.empty()) return std::string();
    std::string out(text.size() / 4 * 3 + 1, '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts three bytes per group, padding included, so the padding is taken off
    // here: "QQ==" gives n = 3 and pad 2, leaving one byte.
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}
}  // namespace

Keychain& Keychain::shared() {
    static Keychain instance(standardFile());
    return instance;
}

Keychain::Keychain(fs::path file) { reload(std::move(file)); }

void Keychain::reload(std::optional<fs::path> file) {
    fs::path f = file ? *file : standardFile();
    std::map<Key, Item> items;
    // A missing file gives an empty keychain without a warning. A file that is not an object with
    // an items array is warned about and also gives none.
    if (auto text = readFile(f)) {
        auto doc = nlohmann::json::parse(*text, nullptr, false);
        if (doc.is_object() && doc.contains("items") && doc["items"].is_array()) {
            for (auto& it : doc["items"]) {
                if (!it.is_object()) continue;
                // Missing or non-text fields read as empty. An item whose data is not whole base64
                // is skipped, and a later item with the same key replaces an earlier one.
                auto str = [&](const char* k) { return it.contains(k) && it[k].is_string() ? it[k].get<std::string>() : std::string(); };
                auto value = unbase64(str("data"));
                if (!value) continue;
                items[{str("service"), str("account"), str("access_group")}] = Item{*value, str("label")};
            }
        } else {
            warningLog("keychain: unreadable file ignored");
        }
    }
    // Parsing happens before locking; only the swap of file and items holds the mutex.
    std::lock_guard lock(mutex_);
    file_ = std::move(f);
    items_ = std::move(items);
}

std::optional<std::string> Keychain::get(const std::string& service, const std::string& account,
                                         const std::string& accessGroup) const {
    std::lock_guard lock(mutex_);
    auto it = items_.find({service, account, accessGroup});
    if (it == items_.end()) return std::nullopt;
    return it->second.value;
}

std::optional<std::string> Keychain::label(const std::string& service, const std::string& account,
                                           const std::string& accessGroup) const {
    std::lock_guard lock(mutex_);
    auto it = items_.find({service, account, accessGroup});
    if (it == items_.end()) return std::nullopt;
    return it->second.label;
}

bool Keychain::writeLocked(const std::map<Key, Item>& items) {
    nlohmann::json list = nlohmann::json::array();
    for (auto& [key, item] : items)
        list.push_back({{"service", std::get<0>(key)},
                        {"account", std::get<1>(key)},
                        {"access_group", std::get<2>(key)},
                        {"label", item.label},
                        {"data", base64(item.value)}});
    nlohmann::json doc = {{"items", std::move(list)}};
    if (writeFileAtomic(file_, doc.dump() + "\n", 0600)) return true;
    errorLog("keychain: cannot write " + file_.string());
    return false;
}

bool Keychain::set(const std::string& service, const std::string& account, const std::string& value,
                   const std::string& accessGroup, const std::string& label) {
    std::lock_guard lock(mutex_);
    // Changes a copy so that a failed write leaves the items as they were.
    auto next = items_;
    next[{service, account, accessGroup}] = Item{value, label};
    if (!writeLocked(next)) return false;
    items_ = std::move(next);
    return true;
}

bool Keychain::remove(const std::string& service, const std::string& account, const std::string& accessGroup) {
    std::lock_guard lock(mutex_);
    auto next = items_;
    // False both when nothing was there and when the file could not be written; in the second case
    // the item stays.
    if (next.erase({service, account, accessGroup}) == 0) return false;
    if (!writeLocked(next)) return false;
    items_ = std::move(next);
    return true;
}

size_t Keychain::count() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

void Keychain::resetForTests() {
    std::lock_guard lock(mutex_);
    items_.clear();
    std::error_code ec;
    fs::remove(file_, ec);
}

fs::path Keychain::filePath() const {
    std::lock_guard lock(mutex_);
    return file_;
}

}  // namespace sys
