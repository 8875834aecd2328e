// Table entries of the storage area: key/value storage and protected secrets.
#include "commands/command_tables.hpp"
#include "commands/storage/secret_key_ring.hpp"
#include "commands/storage/secrets.hpp"
#include "commands/storage/storage.hpp"
#include "data_dir/data_dir.hpp"

namespace corvane {
namespace {

// Arguments are taken before the directory is looked up, so a missing or non-string one is
// reported first; CORVANE_TAKE returns that error from this body at once.
Result<json> save_data(CommandCall& c) {
    CORVANE_TAKE(key, c.args.text("key"));
    CORVANE_TAKE(value, c.args.text("value"));
    CORVANE_TAKE(dir, get_data_dir());
    return storage::save_data(dir, key, value);
}

Result<json> load_data(CommandCall& c) {
    CORVANE_TAKE(key, c.args.text("key"));
    CORVANE_TAKE(dir, get_data_dir());
    return storage::load_data(dir, key);
}

Result<json> delete_data(CommandCall& c) {
    CORVANE_TAKE(key, c.args.text("key"));
    CORVANE_TAKE(dir, get_data_dir());
    return storage::delete_data(dir, key);
}

// Takes no arguments, so the only error it can return is the one from get_data_dir.
Result<json> get_all_keys(CommandCall&) {
    CORVANE_TAKE(dir, get_data_dir());
    return storage::get_all_keys(dir);
}

Result<json> clear_all_data(CommandCall&) {
    CORVANE_TAKE(dir, get_data_dir());
    return storage::clear_all_data(dir);
}

Result<json> protect_secret(CommandCall& c) {
    CORVANE_TAKE(value, c.args.text("value"));
    auto ring = c.app.state<SecretKeyRing>();
    // Without a key ring in the application state the command fails instead of handing the plain
    // value back.
    if (!ring) return fail("加密数据失败: 无法获取密钥");
    return secrets::protect_secret(*ring, value);
}

Result<json> unprotect_secret(CommandCall& c) {
    CORVANE_TAKE(value, c.args.text("value"));
    // A value without the prefix goes back unchanged before the key ring is looked up, so plain
    // values can still be read when there is no ring.
    if (!value.starts_with(secrets::kProtectedPrefix)) return json(std::move(value));
    auto ring = c.app.state<SecretKeyRing>();
    if (!ring) return fail("解密数据失败: 无法获取密钥");
    return secrets::unprotect_secret(*ring, value);
}

// The unqualified names are the wrappers above, which adapt a CommandCall to the functions in
// storage:: and secrets::.
constexpr Command kCommands[] = {
    {"save_data", RunOn::Task, save_data},
    {"load_data", RunOn::Task, load_data},
    {"delete_data", RunOn::Task, delete_data},
    {"get_all_keys", RunOn::Task, get_all_keys},
    {"clear_all_data", RunOn::Task, clear_all_data},
    {"protect_secret", RunOn::Task, protect_secret},
    {"unprotect_secret", RunOn::Task, unprotect_secret},
};

}  // namespace

CommandTable storage_commands() { return kCommands; }

}  // namespace corvane
