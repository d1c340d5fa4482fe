// How soon a program's first window shows, and its peak memory, watched from outside
// through the X server: nothing in the programs measured knows about it.
//
//   window_bench [--runs N] [--type TEXT] PROGRAM_A PROGRAM_B [PROGRAM...]
//
// Runs the programs in turn, N times each, on the display in DISPLAY (Xvfb in the benchmarks).
// "Shown" is the first drawing into the program's first mapped top-level window, as the
// X server's DAMAGE extension reports it: the moment its pixels are on the screen, not
// merely the moment the window was mapped. With --type, once A's window shows, TEXT and
// Enter are typed into it (xdotool), as a user starts a lookup. Each run ends SettleMs
// after that (after the window showed, without typing): a caret that blinks never lets
// a window fall quiet. The program then gets SIGTERM, and its peak resident memory
// comes from wait4. The medians of each program and A's ratio to them are printed.
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SettleMs = 1500;
constexpr int ShowLimitMs = 20000;

struct TRun
{
    double mappedMs = -1;
    double shownMs = -1;
    long peakKiB = -1;
};

// The program being measured, ended should the benchmark give up on it.
pid_t Measured = -1;

[[noreturn]] void Fail(const std::string &message)
{
    std::fprintf(stderr, "window_bench: %s\n", message.c_str());
    if (Measured > 0)
        ::kill(Measured, SIGKILL);
    std::exit(2);
}

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

pid_t Spawn(const std::vector<std::string> &command)
{
    std::vector<char *> argv;
    for (const std::string &word : command)
        argv.push_back(const_cast<char *>(word.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        Fail("cannot start " + command[0]);
    return pid;
}

void XDoTool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "xdotool");
    int status = 0;
    ::waitpid(Spawn(arguments), &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        Fail("xdotool failed");
}

class Watcher
{
public:
    Watcher()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            Fail("no X display (run under xvfb-run)");
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const xcb_query_extension_reply_t *damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (!damage || !damage->present)
            Fail("the X server has no DAMAGE extension");
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        free(xcb_damage_query_version_reply(m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));
        // Top-level windows are created and mapped as children of the root.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~Watcher() { xcb_disconnect(m_connection); }

    // One run of the program: until SettleMs after its first window shows (after the
    // typing, when there is any).
    TRun Run(const std::string &program, const std::string &typed)
    {
        TRun run;
        std::vector<xcb_damage_damage_t> damages;
        xcb_window_t shown = XCB_NONE;
        const Clock::time_point start = Clock::now();
        const pid_t child = Measured = Spawn({program});
        Clock::time_point settled = Clock::time_point::max();
        bool typing = false;
        while (Clock::now() < settled) {
            if (run.shownMs < 0 && MsSince(start) > ShowLimitMs)
                Fail(program + " showed no window");
            pollfd poller{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&poller, 1, 50);
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const std::unique_ptr<xcb_generic_event_t, decltype(&free)> owned(event, free);
                const uint8_t type = event->response_type & 0x7F;
                if (type == XCB_CREATE_NOTIFY) {
                    // Watched from creation on: its first drawing follows its mapping.
                    const auto *created = reinterpret_cast<xcb_create_notify_event_t *>(event);
                    const xcb_damage_damage_t damage = xcb_generate_id(m_connection);
                    xcb_damage_create(m_connection, damage, created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                    damages.push_back(damage);
                    xcb_flush(m_connection);
                } else if (type == XCB_MAP_NOTIFY && shown == XCB_NONE) {
                    shown = reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
                    run.mappedMs = MsSince(start);
                } else if (type == m_damageEvent) {
                    const auto *drawn = reinterpret_cast<xcb_damage_notify_event_t *>(event);
                    if (drawn->drawable != shown)
                        continue;
                    if (run.shownMs < 0) {
                        run.shownMs = MsSince(start);
                        typing = !typed.empty();
                        settled = Clock::now() + std::chrono::milliseconds(SettleMs);
                    }
                    xcb_damage_subtract(m_connection, drawn->damage, XCB_NONE, XCB_NONE);
                    xcb_flush(m_connection);
                }
            }
            if (typing) {
                // xdotool waits for the focus itself. Its "type" takes all words after it.
                XDoTool({"windowfocus", "--sync", std::to_string(shown), "type", "--delay", "5", typed});
                XDoTool({"key", "Return"});
                typing = false;
                settled = Clock::now() + std::chrono::milliseconds(SettleMs);
            }
        }
        ::kill(child, SIGTERM);
        int status = 0;
        rusage usage{};
        if (::wait4(child, &status, 0, &usage) == child)
            run.peakKiB = usage.ru_maxrss;
        Measured = -1;
        for (const xcb_damage_damage_t damage : damages)
            xcb_damage_destroy(m_connection, damage);
        xcb_flush(m_connection);
        // Windows of a program that is gone raise errors; nothing of them is wanted.
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            free(event);
        return run;
    }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = XCB_NONE;
    uint8_t m_damageEvent = 0;
};

template <typename T>
double Median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? double(values[n / 2]) : (double(values[n / 2 - 1]) + double(values[n / 2])) / 2;
}

struct TSeries
{
    std::string program;
    std::vector<double> mapped, shown;
    std::vector<long> peak;
};

} // namespace

int main(int argc, char *argv[])
{
    int runs = 11;
    std::string typed;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (arg == "--type" && i + 1 < argc)
            typed = argv[++i];
        else
            programs.push_back(arg);
    }
    if (programs.size() < 2 || runs < 1)
        Fail("usage: window_bench [--runs N] [--type TEXT] PROGRAM_A PROGRAM_B [PROGRAM...]");

    Watcher watcher;
    std::vector<TSeries> series;
    for (const std::string &program : programs)
        series.push_back({program, {}, {}, {}});
    const auto typedInto = [&](std::size_t which) { return which == 0 ? typed : std::string(); };
    // One warm-up each: the first start reads fonts and libraries from disk.
    for (std::size_t which = 0; which < series.size(); ++which)
        watcher.Run(series[which].program, typedInto(which));
    for (int i = 0; i < runs; ++i) {
        // In turn, each program first in its round, so that a burst of load on the
        // machine falls on all of them.
        for (std::size_t k = 0; k < series.size(); ++k) {
            const std::size_t which = (std::size_t(i) + k) % series.size();
            const TRun run = watcher.Run(series[which].program, typedInto(which));
            series[which].mapped.push_back(run.mappedMs);
            series[which].shown.push_back(run.shownMs);
            series[which].peak.push_back(run.peakKiB);
        }
    }
    std::printf("%-32s %10s %10s %13s %12s %12s\n", "program (median of runs)", "mapped ms", "shown ms",
                "peak RSS MiB", "A/it shown", "A/it memory");
    for (const TSeries &s : series)
        std::printf("%-32s %10.1f %10.1f %13.1f %12.2f %12.2f\n", s.program.substr(s.program.rfind('/') + 1).c_str(),
                    Median(s.mapped), Median(s.shown), Median(s.peak) / 1024, Median(series[0].shown) / Median(s.shown),
                    Median(series[0].peak) / Median(s.peak));
    return 0;
}
