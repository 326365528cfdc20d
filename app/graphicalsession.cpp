#include "graphicalsession.h"

#include "translations.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
QList<HeldMessage> heldMessages;

bool isSet(const char *name) {
    return !qEnvironmentVariableIsEmpty(name);
}

// The Debian package that holds a platform plugin, for the plugins a
// desktop session asks for.
QByteArray pluginPackage(const QByteArray &plugin) {
    if (plugin == "wayland" || plugin.startsWith("wayland-"))
        return "qt6-wayland";
    if (plugin == "xcb")
        return "qt6-qpa-plugins";
    return {};
}

// "the platform plugin "wayland" is not installed" for each plugin that Qt
// looked for and did not find: a Wayland session without qt6-wayland would
// otherwise only hear that X could not be reached.
QByteArray missingPlugins() {
    static const QRegularExpression notFound(
        u"Could not find the Qt platform plugin \"([^\"]+)\""_s);
    QByteArray said;
    for (const HeldMessage &message : std::as_const(heldMessages)) {
        if (message.category != "qt.qpa.plugin")
            continue;
        const QRegularExpressionMatch match = notFound.match(message.text);
        if (!match.hasMatch())
            continue;
        const QByteArray plugin = match.captured(1).toLocal8Bit();
        const QByteArray package = pluginPackage(plugin);
        const QString text =
            package.isEmpty()
                ? cliTranslate("GraphicalSession", "the platform plugin \"%1\" is not installed")
                      .arg(QString::fromLocal8Bit(plugin))
                : cliTranslate("GraphicalSession", "the platform plugin \"%1\" is not installed "
                                                   "(Debian: the package %2)")
                      .arg(QString::fromLocal8Bit(plugin), QString::fromLatin1(package));
        said += "  " + text.toLocal8Bit() + '\n';
    }
    return said;
}

void guardHandler(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (type != QtFatalMsg) {
        heldMessages.append({type, QByteArray(context.category), text});
        return;
    }
    std::fflush(stdout);
    QByteArray said = "kelvr8: ";
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
        said += cliTranslate("GraphicalSession", "kelVR8 needs a graphical session: neither "
                                                 "DISPLAY nor WAYLAND_DISPLAY is set")
                    .toLocal8Bit() +
                '\n';
    } else {
        said += cliTranslate("GraphicalSession",
                             "kelVR8 needs a graphical session: the platform could not start")
                    .toLocal8Bit() +
                '\n';
        said += missingPlugins();
        // The platform's reason, such as the display it could not reach;
        // not the plugin loader's advice to reinstall.
        for (const HeldMessage &message : std::as_const(heldMessages)) {
            if (message.category.startsWith("qt.qpa") && message.category != "qt.qpa.plugin")
                said += "  " + message.category + ": " + message.text.toLocal8Bit() + '\n';
        }
    }
    std::fputs(said.constData(), stderr);
    // Nothing of the half-made application may run now.
    std::_Exit(NoGraphicalSessionStatus);
}

} // namespace

GraphicalSessionGuard::GraphicalSessionGuard() {
    heldMessages.clear();
    previousHandler = qInstallMessageHandler(guardHandler);
}

GraphicalSessionGuard::~GraphicalSessionGuard() {
    qInstallMessageHandler(previousHandler);
    const QList<HeldMessage> held = std::exchange(heldMessages, {});
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        if (previousHandler != nullptr)
            previousHandler(message.type, context, message.text);
        else
            qt_message_output(message.type, context, message.text);
    }
}
