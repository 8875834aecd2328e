/*
 * Routes a named command to its body and answers the caller through the invocation's reply.
 * dispatch_command looks the name up in a sorted constant table and runs the body inline, as a
 * pool task or on a blocking thread, as its entry says. In each case run builds the arguments,
 * calls the body and turns its Result into a resolve or reject. The bodies are thin: they take
 * arguments, fetch the data directory or managed state they need, and hand over to the command's
 * own module.
 */
#include "lib/dispatch.hpp"

#include <algorithm>
#include <array>
#include <exception>

#include "commands/data_dir.hpp"
#include "commands/document/open_document_dialog.hpp"
#include "commands/folder/delete_folder.hpp"
#include "commands/local_fs/known_folder_paths.hpp"
#include "commands/local_fs/list_directory.hpp"
#include "commands/storage/secret_key_ring.hpp"
#include "commands/storage/secrets.hpp"
#include "commands/storage/storage.hpp"
#include "core/log.hpp"
#include "core/runtime.hpp"
#include "lib/command_context.hpp"
#include "platform/file_dialogs.hpp"

namespace corvane {

#ifdef CORVANE_BENCH_COMMANDS
// Declared outside the unnamed namespace so that its definition can live in another source file.
Result<json> bench_emit_events(CommandCall& call);
#endif

namespace {

enum class RunOn {
    Inline,    // on the main thread, before dispatch_command returns
    Task,      // a task on the runtime's pool
    Blocking,  // a thread of its own: the body waits on the user (dialogs)
};

// name is only a view, so it must point at text that outlives the table, as string literals do.
// body is a plain function pointer, which lets the table be a compile-time constant.
struct Command {
    std::string_view name;
    RunOn run_on;
    CommandBody body;
};

// Takes a value out of a Result or returns its error from the enclosing body.
#define CORVANE_TAKE(var, expr)                  \
    auto var##_taken = (expr);                   \
    if (!var##_taken) return var##_taken.take_error(); \
    auto var = std::move(*var##_taken)

// Arguments are taken before the data directory is looked up, so a bad argument is the error
// reported when both would fail. The other storage bodies keep this order.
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
    // The ring comes from the application's managed state; when it is absent the command is
    // rejected here and the value is never passed on.
    if (!ring) return fail("加密数据失败: 无法获取密钥");
    return secrets::protect_secret(*ring, value);
}

Result<json> unprotect_secret(CommandCall& c) {
    CORVANE_TAKE(value, c.args.text("value"));
    // A value without the prefix is handed back unchanged. This comes before the ring lookup, so
    // plain values load even when there is no key ring.
    if (!value.starts_with(secrets::kProtectedPrefix)) return json(std::move(value));
    auto ring = c.app.state<SecretKeyRing>();
    if (!ring) return fail("解密数据失败: 无法获取密钥");
    return secrets::unprotect_secret(*ring, value);
}

Result<json> delete_folder(CommandCall& c) {
    CORVANE_TAKE(folder_path, c.args.text("folderPath"));
    CORVANE_TAKE(dir, get_data_dir());
    return folder::delete_folder(dir, folder_path);
}

Result<json> list_directory(CommandCall& c) {
    CORVANE_TAKE(path, c.args.text("path"));
    return local_fs::list_directory(path);
}

Result<json> get_local_data_path(CommandCall&) { return local_fs::get_local_data_path(); }

Result<json> open_document_dialog(CommandCall& c) {
    auto dialogs = c.app.state<platform::FileDialogs>();
    if (!dialogs) return fail("打开对话框失败: 没有可用的文件对话框");
    return document::open_document_dialog(*dialogs);
}

#undef CORVANE_TAKE

// The table is sorted while compiling, so entries may be added in any order, including the
// conditional one. find_command depends on that order. Names must be unique, since a lookup
// reaches just the first of two equal ones.
constexpr auto kCommands = [] {
    std::array table{
        Command{"clear_all_data", RunOn::Task, clear_all_data},
        Command{"delete_data", RunOn::Task, delete_data},
        Command{"delete_folder", RunOn::Task, delete_folder},
        Command{"get_all_keys", RunOn::Task, get_all_keys},
        Command{"get_local_data_path", RunOn::Inline, get_local_data_path},
        Command{"list_directory", RunOn::Task, list_directory},
        Command{"load_data", RunOn::Task, load_data},
        Command{"open_document_dialog", RunOn::Blocking, open_document_dialog},
        Command{"protect_secret", RunOn::Task, protect_secret},
        Command{"save_data", RunOn::Task, save_data},
        Command{"unprotect_secret", RunOn::Task, unprotect_secret},
#ifdef CORVANE_BENCH_COMMANDS
        Command{"bench_emit_events", RunOn::Task, bench_emit_events},
#endif
    };
    std::sort(table.begin(), table.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
    return table;
}();

// Taken from the sorted table, so the list follows it without upkeep. Its static storage keeps the
// span from command_names valid for the program's life.
constexpr auto kNames = [] {
    std::array<std::string_view, kCommands.size()> names{};
    for (std::size_t i = 0; i < kCommands.size(); ++i) names[i] = kCommands[i].name;
    return names;
}();

const Command* find_command(std::string_view name) {
    auto it = std::lower_bound(kCommands.begin(), kCommands.end(), name,
                               [](const Command& c, std::string_view n) { return c.name < n; });
    // lower_bound gives the first name not less than the one sought: "load" lands on "load_data",
    // so equality must still be tested. The end check has to come first, as the end cannot be
    // dereferenced.
    if (it == kCommands.end() || it->name != name) return nullptr;
    return &*it;
}

// Runs one command to its single answer. A stray exception becomes a rejection, never a crash.
void run(const Command& command, Invocation& inv) {
    try {
        Args args(command.name, inv.args);
        CommandCall call{args, inv.app};
        // Failures a body expects come back as an error in the Result and are rejected with that
        // text; the handlers below deal with what it throws.
        auto result = command.body(call);
        if (result) inv.reply->resolve(*result);
        else inv.reply->reject(json(result.error()));
    } catch (const std::exception& e) {
        log::warn("app_lib", "[Dispatch] {} stopped on an internal fault: {}", command.name, e.what());
        inv.reply->reject(json("内部错误: " + std::string(e.what())));
    } catch (...) {
        log::warn("app_lib", "[Dispatch] {} stopped on an internal fault", command.name);
        inv.reply->reject(json(std::string("内部错误")));
    }
}

}  // namespace

std::span<const std::string_view> command_names() { return kNames; }

// False means the name is unknown. True means only that the name was recognised; the outcome of
// the command travels through the reply.
bool dispatch_command(Invocation inv) {
    const Command* command = find_command(inv.command);
    if (!command) return false;
    // The body is not run either, so such a call has no effect although it counts as handled.
    if (!inv.reply) return true;  // nobody to answer
    // Kept apart because inv may already have been moved into the task when the spawn throws, and
    // the handler below still has to answer.
    auto reply = inv.reply;
    try {
        switch (command->run_on) {
            case RunOn::Inline: run(*command, inv); break;
            case RunOn::Task:
                // The lambda owns the invocation, since this function may return before the task
                // runs. command can be captured as a pointer because it points into the constant
                // table.
                runtime::spawn([command, inv = std::move(inv)]() mutable { run(*command, inv); });
                break;
            case RunOn::Blocking:
                runtime::spawn_blocking([command, inv = std::move(inv)]() mutable { run(*command, inv); });
                break;
        }
    } catch (const std::exception& e) {
        // The task could not even start (no threads left): answer instead of leaving the promise open.
        log::warn("app_lib", "[Dispatch] {} could not start: {}", command->name, e.what());
        reply->reject(json("内部错误: " + std::string(e.what())));
    }
    return true;
}

}  // namespace corvane
