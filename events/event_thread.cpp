/*
 * Runs the started scripts side by side, one pass over the thread records per step. Each record
 * holds a current event, and the runner follows next pointers from it until an event keeps the
 * thread busy or the chain ends. Records lie packed at the front of a fixed array, so a removal
 * shifts the later ones and a pointer to a record does not outlast it. A kill only marks a thread;
 * the runner's second pass aborts and removes it. Saving writes events as table indexes, so the
 * same events must be in the same places before a restore.
 */
#include "events/event_thread.h"

#include <array>
#include <bit>
#include <stdexcept>
#include <string>

#include "base/errors.h"
#include "events/event.h"
#include "events/event_script.h"
#include "host/files.h"
#include "world/entity.h"

event_thread_table event_threads;
// The enter, run, abort and finish calls are given no thread, so this is set before them.
event_thread* current_event_thread = nullptr;

namespace {

// Script time runs at the game's fixed rate of 18 steps a second; the step
// is added in double precision, so 18 steps reach 1.0000002.
constexpr double step_seconds = 1.0 / 18;

// A script can chain events that all finish at once into a loop (an if_else
// that names its own block): a thread that passes this many events in one
// step never waits, and the step would never end.
constexpr int32_t chain_limit = 65536;
// The same through threads: a block that starts itself again and ends.
constexpr int32_t launch_limit = 4096;

// Lets launch_event tell starts made during a step, which count against launch_limit, from those
// made outside the runner.
bool g_runner_active = false;
int32_t g_launches_this_step = 0;

// Closes the gap and keeps the order, so threads go on running in the order they were started.
// With 5 threads, removing index 1 moves 2, 3 and 4 down and empties slot 4, so that no copy keeps
// hold of what the last record held.
void remove_thread(int32_t index) {
    if (index < 0 || index >= event_threads.count) return;
    for (int32_t j = index; j + 1 < event_threads.count; ++j)
        event_threads.records[static_cast<std::size_t>(j)] = event_threads.records[static_cast<std::size_t>(j) + 1];
    --event_threads.count;
    event_threads.records[static_cast<std::size_t>(event_threads.count)] = event_thread{};
}

// No thread is current outside the runner, however the runner is left.
struct runner_scope {
    runner_scope() {
        g_runner_active = true;
        g_launches_this_step = 0;
    }
    ~runner_scope() {
        g_runner_active = false;
        current_event_thread = nullptr;
    }
    runner_scope(const runner_scope&) = delete;
    runner_scope& operator=(const runner_scope&) = delete;
};

// Enters the event when it is new to the thread, then runs it once. A thread that cannot go on stops; a fault of the
// script is told with the place of the statement (a data file's own error
// names its file already).
void run_one(event_thread& thread, event& e) {
    try {
        if (thread.enter_flag != 0) {
            e.enter();
            // Cleared only once enter has returned, so later steps in the same event call run
            // alone.
            thread.enter_flag = 0;
        }
        e.run();
    } catch (const irregular_termination_required&) {
        e.finish(false);
        // Only marks the thread, and with it others of the same id; the records must not shift
        // while the runner is in the middle of them.
        kill_event_thread(thread.thread_id);
    } catch (const located_script_error&) {
        throw;
    } catch (const file_error&) {
        throw;
    } catch (const std::runtime_error& error) {
        throw located_script_error(event_source_text(e, error.what()));
    }
}

// Lowest byte first on any machine: 258 becomes 2, 1, 0, 0.
void put_i32(std::array<uint8_t, 4>& bytes, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(u >> (8 * i));
}

// Put together unsigned, since a top byte of 128 or more would shift into the sign; four bytes of
// 255 come out as -1.
int32_t get_i32(const uint8_t* bytes) {
    uint32_t u = 0;
    for (std::size_t i = 0; i < 4; ++i) u |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

void write_i32(host::file_stream& stream, int32_t value) {
    std::array<uint8_t, 4> bytes{};
    put_i32(bytes, value);
    if (stream.write(bytes.data(), bytes.size()) != bytes.size())
        throw file_error("Could not save game.  Disk may be full.");
}

// Gives -1 for an event that is not in the table, an index that restore_event_threads refuses.
int32_t event_index(const event* e) {
    for (int32_t i = 0; i < event_table.count(); ++i)
        if (event_table[i] == e) return i;
    return -1;
}

}  // namespace

// The event must not be null. The record is still a local here and is copied into the table later,
// so its address must not be kept by begin. The current thread is not changed, which leaves it the
// one that launched this.
event_thread start_event_thread(entity* activator, event* at, bool restoring) {
    event_thread record;
    record.activator = activator;
    record.current = at;
    record.thread_id = at->id;
    at->begin(record, restoring);
    return record;
}

void add_event_thread(const event_thread& record) {
    if (event_threads.count >= event_thread_capacity)
        throw std::runtime_error("Event error:  Too many threads to start " + event_name(record.thread_id) +
                                 ": at most 128 run at once.");
    event_threads.records[static_cast<std::size_t>(event_threads.count)] = record;
    ++event_threads.count;
}

void launch_event(int32_t id, entity* activator) {
    if (id == -1) return;
    // Counted first so that a launch is all or nothing: with 127 threads running and 2 events of
    // this id, it throws before either starts.
    int32_t found = 0;
    for (event* e : event_table)
        if (e != nullptr && e->id == id) ++found;
    if (found == 0) throw std::runtime_error("Event error:  Couldn't find any instances of " + event_name(id));
    if (event_threads.count + found > event_thread_capacity)
        throw std::runtime_error("Event error:  Too many threads to start " + event_name(id) +
                                 ": at most 128 run at once.");
    if (g_runner_active) {
        g_launches_this_step += found;
        if (g_launches_this_step > launch_limit)
            throw std::runtime_error("Event error:  More than 4096 threads started in one step, the last " +
                                     event_name(id) + ": a script starts itself without waiting.");
    }
    for (event* e : event_table)
        if (e != nullptr && e->id == id) add_event_thread(start_event_thread(activator, e, false));
}

void run_event_threads() {
    runner_scope scope;
    // Pass 1; a thread launched meanwhile is appended and runs in this pass.
    for (int32_t i = 0; i < event_threads.count;) {
        // A launch writes behind the last record and moves none, so this reference holds through
        // the chain below. After remove_thread(i) it would show the next thread.
        event_thread& thread = event_threads.records[static_cast<std::size_t>(i)];
        current_event_thread = &thread;
        thread.time_in_event = static_cast<float>(static_cast<double>(thread.time_in_event) + step_seconds);
        // A marked thread runs nothing more and waits in its slot for pass 2.
        if (thread.kill_request != 0) {
            ++i;
            continue;
        }
        bool ended = false;
        for (int32_t passed = 0;; ++passed) {
            event* e = thread.current;
            if (passed == chain_limit)
                throw located_script_error(event_source_text(
                    *e, "Event thread " + event_name(thread.thread_id) +
                            " passes more than 65536 events in one step: its script loops without waiting."));
            run_one(thread, *e);
            if (thread.busy != 0) break;
            // The next pointer is read after the run, so a change the event made to it in this
            // step counts. The flag ends the thread even where a next event exists.
            if (e->next != nullptr && (e->flags & event::end_thread_after) == 0) {
                thread.current = e->next;
                thread.current->begin(thread, false);
                continue;
            }
            // The flag sits on the event, which other threads may pass too, so it is cleared
            // before it can end one of them.
            e->flags &= ~event::end_thread_after;
            remove_thread(i);
            ended = true;
            break;
        }
        // After a removal the following thread has moved into slot i, so stepping on would skip
        // it.
        if (!ended) ++i;
    }
    // Pass 2, from the last: the threads marked for stopping.
    for (int32_t i = event_threads.count - 1; i >= 0; --i) {
        // Going down, a removal shifts only records that were already looked at.
        event_thread& thread = event_threads.records[static_cast<std::size_t>(i)];
        if (thread.kill_request == 0) continue;
        current_event_thread = &thread;
        thread.current->abort();
        thread.current->finish(false);
        remove_thread(i);
    }
}

// Marks each thread with the id, as one launch can start several. Outside the runner they stay in
// the table until the next step.
void kill_event_thread(int32_t thread_id) {
    for (int32_t i = 0; i < event_threads.count; ++i) {
        event_thread& thread = event_threads.records[static_cast<std::size_t>(i)];
        if (thread.thread_id == thread_id) thread.kill_request = 1;
    }
}

void kill_all_event_threads() {
    for (int32_t i = 0; i < event_threads.count; ++i) {
        event_thread& thread = event_threads.records[static_cast<std::size_t>(i)];
        current_event_thread = &thread;
        // Only events still under way are aborted and finished. The records stay in place during
        // this loop and are emptied together afterwards.
        if (thread.busy != 0 && thread.current != nullptr) {
            thread.current->abort();
            thread.current->finish(false);
        }
    }
    current_event_thread = nullptr;
    // Emptied records let go of their sounds.
    for (int32_t i = 0; i < event_threads.count; ++i) event_threads.records[static_cast<std::size_t>(i)] = event_thread{};
    event_threads.count = 0;
}

// A count, then six 4-byte values per thread in the order restore_event_threads reads them: 3
// threads take 4 + 3 * 24 = 76 bytes. Fields not written are left to what begin sets up on a
// restore.
void save_event_threads(host::file_stream& stream) {
    write_i32(stream, event_threads.count);
    for (int32_t i = 0; i < event_threads.count; ++i) {
        const event_thread& thread = event_threads.records[static_cast<std::size_t>(i)];
        write_i32(stream, thread.activator != nullptr ? thread.activator->id : -1);
        write_i32(stream, event_index(thread.current));
        write_i32(stream, thread.thread_id);
        write_i32(stream, thread.condition);
        write_i32(stream, static_cast<int32_t>(thread.reserved));
        write_i32(stream, std::bit_cast<int32_t>(thread.time_in_event));
    }
}

void restore_event_threads(host::file_stream& stream) {
    std::array<uint8_t, 4> word{};
    if (stream.read(word.data(), word.size()) != word.size()) throw file_error("Restore file corrupt.");
    const int32_t count = get_i32(word.data());
    // The saved threads must fit beside those already in the table: with 120 there, a count of 9
    // is refused.
    if (count < 0 || count > event_thread_capacity - event_threads.count) throw file_error("Restore file corrupt.");
    for (int32_t n = 0; n < count; ++n) {
        if (stream.read(word.data(), word.size()) != word.size()) throw file_error("Restore file corrupt.");
        const int32_t activator_id = get_i32(word.data());
        std::array<uint8_t, 20> rest{};
        if (stream.read(rest.data(), rest.size()) != rest.size()) throw file_error("Save file corrupt.");
        const int32_t index = get_i32(rest.data());
        // The index must name an event of this level's table.
        if (index < 0 || index >= event_table.count() || event_table[index] == nullptr)
            throw file_error("Save file corrupt.");
        entity* activator = activator_id != -1 ? find_entity(activator_id) : nullptr;
        event_thread record = start_event_thread(activator, event_table[index], true);
        // The saved values go in after begin, which could otherwise overwrite them. The id must
        // come from the file: a thread keeps the id it was launched by, while start_event_thread
        // took that of the event it has since reached.
        record.thread_id = get_i32(rest.data() + 4);
        record.condition = get_i32(rest.data() + 8);
        record.reserved = static_cast<uint32_t>(get_i32(rest.data() + 12));
        record.time_in_event = std::bit_cast<float>(get_i32(rest.data() + 16));
        add_event_thread(record);
    }
}
