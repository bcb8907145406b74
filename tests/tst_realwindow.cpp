// Starts the real program on the X server of the test run and talks to its window the way a
// window manager would.
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// xcb replies are allocated with malloc and belong to the caller. This deleter lets unique_ptr
// free each reply on every return path.
struct XcbFree {
    void operator()(void *pointer) const { std::free(pointer); }
};
template <typename T> using XcbReply = std::unique_ptr<T, XcbFree>;

// only_if_exists is 0, so the atom is created if the server lacks it. XCB_ATOM_NONE is returned
// only when no reply arrives.
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_ATOM_NONE;
}

QByteArray windowTitle(xcb_connection_t *connection, xcb_window_t window)
{
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    const xcb_atom_t netName = atom(connection, "_NET_WM_NAME");
    // The length is counted in 32-bit units, so 256 reads at most 1024 bytes of the title. If the
    // property is missing or has another type, the value is empty, and so is the result.
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, netName, utf8, 0, 256), nullptr));
    if (!reply) {
        return QByteArray();
    }
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

quint32 windowPid(xcb_connection_t *connection, xcb_window_t window)
{
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, atom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL,
                         0, 1),
        nullptr));
    // Exactly one 4-byte CARDINAL is accepted. Anything else gives 0, which cannot equal the pid
    // of a started process.
    if (!reply || xcb_get_property_value_length(reply.get()) != 4) {
        return 0;
    }
    return *static_cast<const quint32 *>(xcb_get_property_value(reply.get()));
}

// The mapped top-level window of the given process with the given title. Other tests may show
// windows of the same title on the same server at the same time.
xcb_window_t findMappedWindow(xcb_connection_t *connection, xcb_window_t root, qint64 pid,
                              const QByteArray &title)
{
    // Only direct children of the root are searched.
    const XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (!tree) {
        return XCB_WINDOW_NONE;
    }
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[i]), nullptr));
        // Each child must pass all three checks: viewable, same pid, same title. The pid check
        // keeps a same-titled window from a test running in parallel from matching.
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
            windowPid(connection, children[i]) == pid &&
            windowTitle(connection, children[i]) == title) {
            return children[i];
        }
    }
    return XCB_WINDOW_NONE;
}

// Sends WM_PROTOCOLS / WM_DELETE_WINDOW, the request a window manager's close button sends. An
// event mask of NO_EVENT delivers it to the client that created the window.
void askToClose(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&event));
    // xcb buffers requests, so without the flush the program might never receive the close
    // request.
    xcb_flush(connection);
}

// What the window shows, as the X server holds it.
QImage grabWindow(xcb_connection_t *connection, xcb_window_t window)
{
    const XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry) {
        return QImage();
    }
    // A plane mask of ~0u asks for every bit plane of each pixel.
    const XcbReply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                          geometry->width, geometry->height, ~0u),
                            nullptr));
    // Only depth 24 is accepted, because its Z pixmap holds 32-bit pixels that match Format_RGB32.
    // Any other result is a null image, which counts 0 colours, so the caller's retry keeps
    // waiting.
    if (!image || image->depth != 24) {
        return QImage();
    }
    // The QImage only borrows the reply's bytes, and the reply is freed on return. copy() gives
    // the caller pixels it owns.
    return QImage(xcb_get_image_data(image.get()), geometry->width, geometry->height,
                  QImage::Format_RGB32)
        .copy();
}

// Samples every fourth pixel in both directions. An 800×600 window gives 200×150 = 30,000 samples.
// A blank window counts 1 colour.
int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            colours.insert(image.pixel(x, y));
        }
    }
    return colours.size();
}

} // namespace

namespace {

// The class half of a window's WM_CLASS (instance, then class, each ended by a NUL).
QByteArray windowClass(xcb_connection_t *connection, xcb_window_t window)
{
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
        nullptr));
    if (!reply) {
        return {};
    }
    const QByteArray value(static_cast<const char *>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
    // "inst\0Class\0" splits into "inst", "Class" and "". value(1) picks "Class", or an empty
    // array when there is no second part.
    return value.split('\0').value(1);
}

} // namespace

class RealWindowTest : public QObject {
    Q_OBJECT

private slots:
    void windowOpensAndClosingEndsTheProgram();
};

void RealWindowTest::windowOpensAndClosingEndsTheProgram()
{
    QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"),
             "needs an X server: run the tests with scripts/test.sh, which starts Xvfb");
    // xcb_connect returns a connection object even on failure, so the error check below is what
    // tells whether it worked.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), xcb_disconnect);
    QVERIFY(!xcb_connection_has_error(connection.get()));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Forces the program onto X, so the xcb queries below can find its window.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    // Started the way "Open With" starts it: the samples folder fills the list (for the README's
    // picture, a folder as a user has it).
    program.start(QStringLiteral(CORVANE_EXECUTABLE),
                  {qEnvironmentVariable("CORVANE_SCREENSHOT_FOLDER",
                                        QStringLiteral(CORVANE_PROGRAM_FOLDER "/Samples"))});
    QVERIFY(program.waitForStarted());

    xcb_window_t window = XCB_WINDOW_NONE;
    // The condition stores the found window while polling, for up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT((window = findMappedWindow(connection.get(), root, program.processId(),
                                                        "Corvane")) != XCB_WINDOW_NONE,
                             20000);

    // The window belongs to its launcher: its class is the one the desktop entry names.
    QFile entry(QStringLiteral(CORVANE_DESKTOP_ENTRY));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QByteArray entryText = entry.readAll();
    // The key is searched with its leading newline, so it must start a line after the first.
    // "\nStartupWMClass=" is 16 characters, so mid(at + 16) starts at the value, and split cuts it
    // at the end of the line.
    const qsizetype at = entryText.indexOf("\nStartupWMClass=");
    QVERIFY(at >= 0);
    const QByteArray startupClass = entryText.mid(at + 16).split('\n').first();
    QCOMPARE(windowClass(connection.get(), window), startupClass);

    // A painted window, not a blank one; kept as the README's picture when asked for.
    QImage shot;
    // More than 8 distinct colours within 10 seconds counts as painted. A null or blank grab keeps
    // the loop retrying.
    QTRY_VERIFY_WITH_TIMEOUT(distinctColours(shot = grabWindow(connection.get(), window)) > 8,
                             10000);
    // A second grab half a second later is the one that gets saved.
    QTest::qWait(500);
    shot = grabWindow(connection.get(), window);
    if (const QString path = qEnvironmentVariable("CORVANE_SCREENSHOT"); !path.isEmpty()) {
        QVERIFY(shot.save(path));
    }

    askToClose(connection.get(), window);
    QElapsedTimer closing;
    closing.start();
    // Passes only if the program exits within 5 seconds of the close request.
    QVERIFY(program.waitForFinished(5000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    qInfo("the program ended %lld ms after the window was asked to close", closing.elapsed());
}

QTEST_GUILESS_MAIN(RealWindowTest)
#include "tst_realwindow.moc"
