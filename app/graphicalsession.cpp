#include "graphicalsession.h"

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
        said += "  the platform plugin \"" + plugin + "\" is not installed";
        const QByteArray package = pluginPackage(plugin);
        if (!package.isEmpty())
            said += " (Debian: the package " + package + ")";
        said += '\n';
    }
    return said;
}

void guardHandler(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (type != QtFatalMsg) {
        heldMessages.append({type, QByteArray(context.category), text});
        return;
    }
    std::fflush(stdout);
    QByteArray said = "kelvr8: kelVR8 needs a graphical session";
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
        said += ": neither DISPLAY nor WAYLAND_DISPLAY is set\n";
    } else {
        said += ": the platform could not start\n";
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
