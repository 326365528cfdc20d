// A paste from a clipboard that another program holds on X11: the window
// takes the start of the text from its owner and leaves the rest there, so
// a clipboard of 100 MiB costs what a small one costs. The owner is this
// program started again as a plain X11 client, which counts what it hands
// over.
#include "lowercaselineedit.h"
#include "mainform.h"
#include "model/status.h"

#include "testforms.h"

#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

using namespace Qt::StringLiterals;

namespace {

// MD5 of "a" (RFC 1321, appendix A.5).
const char DigestA[] = "0cc175b9c0f1b6a831c399e269772661";

// The piece an owner hands over at a time in a big transfer.
constexpr qsizetype Piece = 256 * 1024;

// The owner's text: a digest line, then lines without a hexadecimal digit.
QByteArray textAt(qsizetype offset, qsizetype count) {
    static const QByteArray head = "MD5 (a.txt) = "_ba + DigestA + '\n';
    static const QByteArray line = QByteArray(63, 'q') + '\n';
    QByteArray bytes;
    bytes.reserve(count);
    for (qsizetype at = offset; at < offset + count; ++at)
        bytes.append(at < head.size() ? head[at] : line[(at - head.size()) % line.size()]);
    return bytes;
}

xcb_atom_t atomOf(xcb_connection_t *c, const char *name) {
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Holds CLIPBOARD and PRIMARY with `size` bytes of text, handing big texts
// over in pieces as X11 owners do (INCR), and prints after every piece how
// many bytes it has handed over in all. Like xclip it serves one transfer at
// a time: a request that comes meanwhile waits until the transfer has
// ended. Ends when it loses the selection.
int ownClipboard(qsizetype size) {
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 2;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = atomOf(c, "CLIPBOARD");
    const xcb_atom_t utf8 = atomOf(c, "UTF8_STRING");
    const xcb_atom_t targets = atomOf(c, "TARGETS");
    const xcb_atom_t incr = atomOf(c, "INCR");
    for (const xcb_atom_t selection : {clipboard, xcb_atom_t(XCB_ATOM_PRIMARY)})
        xcb_set_selection_owner(c, window, selection, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    const bool owning = owner != nullptr && owner->owner == window;
    std::free(owner);
    if (!owning)
        return 3;
    std::printf("owning\n");
    std::fflush(stdout);

    struct Transfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        qsizetype sent;
    };
    std::vector<Transfer> transfers;
    qsizetype handedOver = 0;
    const auto report = [&handedOver] {
        std::printf("sent %lld\n", static_cast<long long>(handedOver));
        std::fflush(stdout);
    };
    std::vector<xcb_selection_request_event_t> waiting;
    for (;;) {
        xcb_generic_event_t *event = nullptr;
        if (transfers.empty() && !waiting.empty()) {
            event = static_cast<xcb_generic_event_t *>(
                std::malloc(sizeof(xcb_generic_event_t) + sizeof waiting.front()));
            std::memcpy(event, &waiting.front(), sizeof waiting.front());
            waiting.erase(waiting.begin());
        } else {
            event = xcb_wait_for_event(c);
        }
        if (event == nullptr)
            break;
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> held(event, &std::free);
        switch (event->response_type & 0x7f) {
        case XCB_SELECTION_REQUEST: {
            const auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event);
            if (!transfers.empty()) {
                waiting.push_back(*request);
                break;
            }
            const xcb_atom_t property =
                request->property != XCB_ATOM_NONE ? request->property : request->target;
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            notify.property = property;
            if (request->target == targets) {
                const xcb_atom_t offered[] = {targets, utf8, XCB_ATOM_STRING};
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    XCB_ATOM_ATOM, 32, 3, offered);
            } else if (request->target == utf8 || request->target == XCB_ATOM_STRING) {
                if (size <= Piece) {
                    const QByteArray bytes = textAt(0, size);
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                        request->target, 8, uint32_t(bytes.size()),
                                        bytes.constData());
                    handedOver += size;
                    report();
                } else {
                    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(c, request->requestor, XCB_CW_EVENT_MASK, &events);
                    const uint32_t length = uint32_t(std::min<qsizetype>(size, UINT32_MAX));
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                        incr, 32, 1, &length);
                    transfers.push_back({request->requestor, property, request->target, 0});
                }
            } else {
                notify.property = XCB_ATOM_NONE;
            }
            xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char *>(&notify));
            xcb_flush(c);
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            // The requestor deleted the last piece: it asks for the next one.
            const auto *change = reinterpret_cast<xcb_property_notify_event_t *>(event);
            if (change->state != XCB_PROPERTY_DELETE)
                break;
            const auto transfer =
                std::find_if(transfers.begin(), transfers.end(), [change](const Transfer &t) {
                    return t.requestor == change->window && t.property == change->atom;
                });
            if (transfer == transfers.end())
                break;
            const qsizetype count = std::min(Piece, size - transfer->sent);
            const QByteArray bytes = textAt(transfer->sent, count);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, transfer->requestor, transfer->property,
                                transfer->type, 8, uint32_t(bytes.size()), bytes.constData());
            transfer->sent += count;
            handedOver += count;
            if (count == 0)
                transfers.erase(transfer);
            report();
            xcb_flush(c);
            break;
        }
        case XCB_SELECTION_CLEAR:
            xcb_disconnect(c);
            return 0;
        default:
            // A requestor whose window went: an error for our next piece.
            break;
        }
    }
    xcb_disconnect(c);
    return 0;
}

// The total the owner reports having handed over.
qsizetype handedOver(QProcess &owner) {
    qsizetype total = 0;
    owner.waitForReadyRead(200);
    for (const QByteArray &line : owner.readAllStandardOutput().split('\n')) {
        if (line.startsWith("sent "))
            total = line.mid(5).toLongLong();
    }
    return total;
}

} // namespace

class TestClipboardText : public QObject {
    Q_OBJECT
private slots:
    void pasteTakesOnlyTheStart_data();
    void pasteTakesOnlyTheStart();
};

void TestClipboardText::pasteTakesOnlyTheStart_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<qsizetype>("size");
    const struct {
        const char *name;
        qsizetype size;
    } sizes[] = {{"1 KiB, in one piece", 1024}, {"100 MiB, in pieces", 100 * 1024 * 1024}};
    for (const char *way : {"I", "Ctrl+V", "Shift+Insert", "middle button"}) {
        for (const auto &s : sizes)
            QTest::addRow("%s, %s", way, s.name) << QString::fromLatin1(way) << s.size;
    }
}

void TestClipboardText::pasteTakesOnlyTheStart() {
    QFETCH(QString, way);
    QFETCH(qsizetype, size);
    if (QGuiApplication::platformName() != u"xcb")
        QSKIP("needs an X server (QT_QPA_PLATFORM=xcb)");

    QProcess owner;
    owner.start(QCoreApplication::applicationFilePath(),
                {u"--own-clipboard"_s, QString::number(size)});
    QVERIFY(owner.waitForStarted());
    QVERIFY2(owner.waitForReadyRead(10000) && owner.readLine() == "owning\n",
             owner.readAllStandardError().constData());
    const auto ending = qScopeGuard([&owner] {
        owner.kill();
        owner.waitForFinished();
    });

    TMainForm form{QList<QByteArray>()};
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.ShowEntry(
        form.UpdateFileEntry("/d/a.txt"_ba, QString::fromLatin1(DigestA), QString(), Md5Kind));
    QLineEdit *reference = form.txtCompareMD5;
    const auto paste = [&] {
        if (way == u"I") {
            QTest::mouseClick(form.btnInsert, Qt::LeftButton);
        } else {
            reference->setFocus();
            reference->clear();
            if (way == u"Ctrl+V")
                QTest::keyClick(reference, Qt::Key_V, Qt::ControlModifier);
            else if (way == u"Shift+Insert")
                QTest::keyClick(reference, Qt::Key_Insert, Qt::ShiftModifier);
            else
                QTest::mouseClick(reference, Qt::MiddleButton);
        }
    };
    paste();
    QCOMPARE(reference->text(), QString::fromLatin1(DigestA));
    QVERIFY(form.txtCompareResult->text().endsWith(u" (ok)"_s));

    // The text came from the owner, once, and no more of it than the box
    // can use: the limit's bytes in UTF-8 and the piece that reached past.
    const qsizetype sent = handedOver(owner);
    QVERIFY(sent > 0);
    const qsizetype bound = LowerCaseLineEdit::PasteLimit * 4 + Piece;
    QVERIFY2(sent <= std::min(size, bound),
             qPrintable(u"%1 bytes handed over for one paste"_s.arg(sent)));

    // The owner was let go: it serves the next paste as it served this one.
    reference->clear();
    paste();
    QCOMPARE(reference->text(), QString::fromLatin1(DigestA));
}

int main(int argc, char **argv) {
    if (argc == 3 && qstrcmp(argv[1], "--own-clipboard") == 0)
        return ownClipboard(QByteArray(argv[2]).toLongLong());
    QApplication app(argc, argv);
    TestClipboardText test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clipboardtext.moc"
