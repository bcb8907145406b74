// Times a start of the real program, from starting its process to its window on the screen,
// against a bare Qt window started the same way. The two take turns; medians are compared.
// Needs an X server (run it under xvfb-run).
//
//   bench_startup [rounds]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Asks the server for the atom of a name and waits for the reply, which is freed through the
// unique_ptr; with no reply it gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : XCB_ATOM_NONE;
}

// Reads one 32-bit CARDINAL of the window's pid property. It gives 0 when the reply is missing or
// its value is not exactly 4 bytes long, so such windows are not taken for the started program.
quint32 windowPid(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t pidAtom)
{
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
            nullptr),
        &std::free);
    if (!reply || xcb_get_property_value_length(reply.get()) != 4) {
        return 0;
    }
    return *static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
}

// Milliseconds from the start of the process to the mapping of its window.
double timeToWindow(xcb_connection_t *connection, const QString &program,
                    const QProcessEnvironment &environment)
{
    // Looked up before the clock starts, so this round trip to the server is not timed.
    const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, {});
    if (!process.waitForStarted()) {
        qFatal("cannot start %s", qPrintable(program));
    }
    double elapsed = -1;
    // Polls without blocking and sleeps 100 µs whenever nothing is waiting. After 20 s it gives
    // up, and -1 is returned.
    while (elapsed < 0 && timer.elapsed() < 20000) {
        xcb_generic_event_t *event = xcb_poll_for_event(connection);
        if (!event) {
            QThread::usleep(100);
            continue;
        }
        // The top bit of response_type marks events sent by another client; it is masked off. Map
        // events arrive because main chose substructure events on the root window.
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            // Only a window whose pid property equals the child's process id counts, so windows
            // that other programs map on the same display are passed over.
            if (windowPid(connection, map->window, pidAtom) == quint32(process.processId())) {
                elapsed = timer.nsecsElapsed() / 1e6;
            }
        }
        std::free(event);
    }
    // Killed as soon as its window is seen, or at the limit, so every round times a fresh start.
    process.kill();
    process.waitForFinished();
    return elapsed;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // With an even count this takes the upper of the two middle values: of four values, index 2.
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const int rounds =
        std::max(1, QCoreApplication::arguments().value(1, QStringLiteral("21")).toInt());
    // One temporary home and config folder shared by every start, so the user's own settings play
    // no part, while the settings written by the first start stay for the rounds.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        qFatal("no X server: run under xvfb-run");
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // Substructure events on the root window report the mapping of every top-level window,
    // whichever program maps it.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    // The first start of the program records its samples and writes its settings; the rounds
    // time the starts that follow, as a user meets them.
    timeToWindow(connection, QStringLiteral(CORVANE_EXECUTABLE), environment);
    // The bare window also gets one start that is not timed, so both sides begin their rounds
    // alike.
    timeToWindow(connection, QStringLiteral(BARE_WINDOW_EXECUTABLE), environment);
    std::vector<double> corvane;
    std::vector<double> bare;
    for (int round = 1; round <= rounds; ++round) {
        corvane.push_back(
            timeToWindow(connection, QStringLiteral(CORVANE_EXECUTABLE), environment));
        bare.push_back(
            timeToWindow(connection, QStringLiteral(BARE_WINDOW_EXECUTABLE), environment));
        std::printf("round %2d: bare window %6.1f ms, Corvane %6.1f ms\n", round, bare.back(),
                    corvane.back());
    }
    // The ratio compares the medians of the two sides, not the rounds one by one.
    std::printf("median: bare window %.1f ms, Corvane %.1f ms, ratio %.2f\n", median(bare),
                median(corvane), median(corvane) / median(bare));
    xcb_disconnect(connection);
    return 0;
}
