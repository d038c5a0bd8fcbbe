#include "app/startup/PlatformCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QSet>
#include <algorithm>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstring>

#include "render/TessaryGL.h"

namespace {

// The value of a Qt option given as "-name value", "--name value" or "-name=value".
std::optional<QString> QtOptionValue(const QStringList& arguments, const QString& name) {
  std::optional<QString> value;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    QString option = arguments[i];
    if (option.startsWith(QLatin1String("--"))) option.remove(0, 1);
    if (option == u'-' + name && i + 1 < arguments.size()) {
      value = arguments[++i];
    } else if (option.startsWith(u'-' + name + u'=')) {
      value = option.mid(name.size() + 2);
    }
  }
  return value;
}

// The keys (lower case) of every platform plugin Qt would find.
QSet<QString> PlatformKeys(const std::optional<QString>& extraPath) {
  QStringList folders;
  if (extraPath) folders << *extraPath;
  for (const QString& path : qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH").split(u':'))
    if (!path.isEmpty()) folders << path;
  for (const QString& path : QCoreApplication::libraryPaths())
    folders << path + QStringLiteral("/platforms");
  folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
  QSet<QString> keys;
  for (const QString& folder : folders) {
    const QDir dir(folder);
    for (const QString& file : dir.entryList({QStringLiteral("*.so")}, QDir::Files)) {
      // Reads the plugin's metadata without loading its code.
      const QPluginLoader loader(dir.filePath(file));
      const QJsonArray fileKeys = loader.metaData()
                                      .value(QLatin1String("MetaData"))
                                      .toObject()
                                      .value(QLatin1String("Keys"))
                                      .toArray();
      for (const auto& key : fileKeys) keys.insert(key.toString().toLower());
    }
  }
  return keys;
}

bool CanReachX11(const QString& display) {
  if (display.isEmpty()) return false;
  xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reached;
}

QString Quoted(const QString& text) {
  constexpr int shown = 60;
  return u'\'' + (text.size() > shown ? text.left(shown) + QStringLiteral("...") : text) + u'\'';
}

// The Wayland display's socket as a client finds it: WAYLAND_DISPLAY ("wayland-0" when unset)
// in XDG_RUNTIME_DIR, or WAYLAND_DISPLAY itself when it is a path.
QString WaylandSocket() {
  QString name = qEnvironmentVariable("WAYLAND_DISPLAY");
  if (name.isEmpty()) name = QStringLiteral("wayland-0");
  if (name.startsWith(u'/')) return name;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return runtime.isEmpty() ? QString() : runtime + u'/' + name;
}

// The Wayland display as messages name it: its socket, or its name where no socket can be.
QString QuotedWaylandDisplay() {
  const QString socket = WaylandSocket();
  if (!socket.isEmpty()) return Quoted(socket);
  return Quoted(qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"))) +
         QStringLiteral(" (XDG_RUNTIME_DIR is unset)");
}

// Whether a Wayland compositor answers on its socket; the connection is closed at once.
bool CanReachWayland() {
  const QByteArray path = WaylandSocket().toLocal8Bit();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path)
    return false;
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool reached =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return reached;
}

}  // namespace

std::optional<TPlatformProblem> CheckPlatform(const QStringList& qtArguments) {
  const std::optional<QString> option = QtOptionValue(qtArguments, QStringLiteral("platform"));
  const QString requested = option ? *option : qEnvironmentVariable("QT_QPA_PLATFORM");
  // Qt takes a list of platforms to try in turn, each optionally followed by ":options".
  QStringList names;
  for (const QString& entry : requested.split(u';', Qt::SkipEmptyParts))
    names << entry.section(u':', 0, 0).trimmed().toLower();
  names.removeAll(QString());

  if (!names.isEmpty()) {
    const QSet<QString> keys =
        PlatformKeys(QtOptionValue(qtArguments, QStringLiteral("platformpluginpath")));
    bool known = false;
    for (const QString& name : names) known = known || keys.contains(name);
    // Without any plugin found, the plugin folders are elsewhere than we know: let Qt look.
    if (!known && !keys.isEmpty()) {
      QStringList available(keys.begin(), keys.end());
      available.sort();
      return TPlatformProblem{2, QStringLiteral("caromel: unknown platform %1; available: %2\n")
                                     .arg(Quoted(requested), available.join(QStringLiteral(", ")))};
    }
  }

  // Wayland, when chosen first, is checked for its compositor: without one Qt would abort.
  if (!names.isEmpty() && names.first().startsWith(QLatin1String("wayland"))) {
    if (CanReachWayland()) return std::nullopt;
    return TPlatformProblem{1, QStringLiteral("caromel: no display to open the window on: the "
                                              "Wayland display %1 cannot be reached; start it "
                                              "from a desktop session (--picture, --video, --csv "
                                              "and --coverage need no display)\n")
                                   .arg(QuotedWaylandDisplay())};
  }
  // Only the X11 platform, chosen or by default, is checked for its display.
  if (!names.isEmpty() && names.first() != QLatin1String("xcb")) return std::nullopt;
  const QString display = QtOptionValue(qtArguments, QStringLiteral("display"))
                              .value_or(qEnvironmentVariable("DISPLAY"));
  if (CanReachX11(display)) return std::nullopt;
  QString why =
      display.isEmpty() ? QStringLiteral("DISPLAY and WAYLAND_DISPLAY are unset")
                        : QStringLiteral("the X display %1 cannot be reached").arg(Quoted(display));
  if (names.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    // Without an X display Qt goes to Wayland, which it can only do with its Wayland plugin;
    // without it, it would abort. Without any plugin found, let Qt look.
    const QSet<QString> keys =
        PlatformKeys(QtOptionValue(qtArguments, QStringLiteral("platformpluginpath")));
    const bool wayland = std::any_of(keys.begin(), keys.end(), [](const QString& key) {
      return key.startsWith(QLatin1String("wayland"));
    });
    if (keys.isEmpty() || (wayland && CanReachWayland())) return std::nullopt;
    const QString x11 =
        display.isEmpty()
            ? QStringLiteral("DISPLAY is unset")
            : QStringLiteral("the X display %1 cannot be reached").arg(Quoted(display));
    why = wayland ? QStringLiteral("the Wayland display %1 cannot be reached, and %2")
                        .arg(QuotedWaylandDisplay(), x11)
                  : QStringLiteral(
                        "WAYLAND_DISPLAY is set but Qt's Wayland platform plugin (qt6-wayland) is "
                        "not installed, and %1")
                        .arg(x11);
  }
  return TPlatformProblem{
      1, QStringLiteral("caromel: no display to open the window on: %1; start it from a "
                        "desktop session, or set DISPLAY or WAYLAND_DISPLAY (--picture, --video, "
                        "--csv and --coverage need no display)\n")
             .arg(why)};
}

std::optional<TPlatformProblem> CheckOpenGL() {
  // Qt explains its failures here in words of its own; the one line below says what matters.
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  bool usable = false;
  {
    QOpenGLContext context;
    context.setFormat(GLPixelFormat());
    if (context.create()) {
      QOffscreenSurface surface;
      surface.setFormat(context.format());
      surface.create();
      if (surface.isValid() && context.makeCurrent(&surface)) {
        usable = GLContextUsable(&context);
        context.doneCurrent();
      }
    }
  }
  qInstallMessageHandler(previous);
  if (usable) return std::nullopt;
  return TPlatformProblem{
      1, QStringLiteral("caromel: no usable OpenGL context (desktop OpenGL, compatibility "
                        "profile) on this display, so the table cannot be drawn\n")};
}
