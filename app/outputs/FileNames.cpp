/*
 * Carries file names between raw bytes and QString without loss, and works out which file a path
 * reaches. DecodeFileName turns each byte that SequenceLength does not accept into a lone
 * surrogate, and EncodeFileName turns it back. FollowLinks works on the encoded bytes, and
 * SameFile compares what the followed paths identify. The last two ask the file system at each
 * call, so their answers hold for that moment only.
 */
#include "app/outputs/FileNames.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cerrno>
#include <cstdint>
#include <utility>

namespace {

// A stray byte is stored as 0xDC00 plus its value. Bytes below 0x80 are valid by themselves, so
// the range starts at 0x80.
constexpr char16_t KFirstByteSurrogate = 0xDC80;
constexpr char16_t KLastByteSurrogate = 0xDCFF;

bool IsContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at bytes[at], or 0 when it is not one: overlong
// forms, surrogates and code points above U+10FFFF are not valid.
int SequenceLength(const QByteArray& bytes, qsizetype at, char32_t& code) {
  const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[at + i]); };
  const unsigned char lead = byte(0);
  int length = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    // least is the smallest code point that needs this length. The bytes C0 AF give 0x2F, below
    // 0x80, and are refused as overlong.
    length = 2, least = 0x80, code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, least = 0x800, code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, least = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the name; the check also keeps the loop below from reading
  // past it.
  if (bytes.size() - at < length) return 0;
  for (int i = 1; i < length; ++i) {
    if (!IsContinuation(byte(i))) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // Surrogates must be refused for the round trip to hold: ED B2 80 would decode to U+DC80, which
  // EncodeFileName writes as the single byte 80.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool IsByteSurrogate(QChar c) {
  return c.unicode() >= KFirstByteSurrogate && c.unicode() <= KLastByteSurrogate;
}

// An existing file is identified by its own device and inode. A name not yet taken has its
// folder's device and inode, plus the Name that tells it from others there.
struct TIdentity {
  bool Known = false;  // false: the folder does not exist either
  dev_t Device = 0;
  ino_t Inode = 0;
  QByteArray Name;  // empty for an existing file
};

TIdentity IdentityOf(const QString& name) {
  const QByteArray path = FollowLinks(EncodeFileName(name));
  struct stat st {};
  if (::stat(path.constData(), &st) == 0) return {true, st.st_dev, st.st_ino, {}};
  const qsizetype slash = path.lastIndexOf('/');
  const QByteArray folder = slash < 0    ? QByteArray(".")
                            : slash == 0 ? QByteArray("/")
                                         : path.left(slash);
  if (::stat(folder.constData(), &st) != 0) return {};
  return {true, st.st_dev, st.st_ino, path.mid(slash + 1)};
}

}  // namespace

QString DecodeFileName(const QByteArray& bytes) {
  QString name;
  name.reserve(bytes.size());
  for (qsizetype at = 0; at < bytes.size();) {
    char32_t code = 0;
    const int length = SequenceLength(bytes, at, code);
    if (length == 0) {
      // Takes one byte and tries again at the next, so valid text after a broken sequence
      // survives: E2 82 41 becomes U+DCE2, U+DC82 and "A".
      name += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[at])));
      ++at;
      continue;
    }
    name += QString::fromUcs4(&code, 1);
    at += length;
  }
  return name;
}

QByteArray EncodeFileName(const QString& name) {
  QByteArray bytes;
  bytes.reserve(name.size());
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar c = name[i];
    if (IsByteSurrogate(c)) {
      bytes += static_cast<char>(c.unicode() - 0xDC00);
    } else if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
      bytes += QStringView(name).sliced(i, 2).toUtf8();
      // Steps over the low half too. It can lie in U+DC80..U+DCFF itself, as in U+1F480 (D83D
      // DC80), and would then be written as a raw byte.
      ++i;
    } else if (c.isSurrogate()) {
      bytes += "\xEF\xBF\xBD";
    } else {
      bytes += QStringView(name).sliced(i, 1).toUtf8();
    }
  }
  return bytes;
}

QString ShownFileName(const QString& name) {
  QString shown = name;
  for (QChar& c : shown) {
    if (IsByteSurrogate(c)) c = u'?';
  }
  return shown;
}

QByteArray FollowLinks(QByteArray path) {
  int error = 0;
  return FollowLinks(std::move(path), error);
}

QByteArray FollowLinks(QByteArray path, int& error) {
  // As many as the kernel follows in one path.
  constexpr int KMostLinks = 40;
  error = 0;
  // Follows up to 40 links; the pass with depth 40 only looks whether the result is still a link.
  for (int depth = 0; depth <= KMostLinks; ++depth) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
      // A loop in the folders on the way.
      if (errno == ELOOP) error = ELOOP;
      // A path that does not exist yet ends here with error 0, as the place a write would create.
      return path;
    }
    if (!S_ISLNK(st.st_mode)) return path;
    if (depth == KMostLinks) {
      error = ELOOP;
      return path;
    }
    QByteArray target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.constData(), target.data(), target.size());
    // A result that fills the buffer may have been cut short, so the link's own path is returned
    // rather than part of a target.
    if (n <= 0 || n >= target.size()) return path;
    target.truncate(n);
    if (target.startsWith('/')) {
      path = target;
    } else {
      const qsizetype slash = path.lastIndexOf('/');
      // A relative target counts from the link's folder, not the current one: link "a/b" to "c"
      // gives "a/c".
      path = (slash < 0 ? QByteArray() : path.left(slash + 1)) + target;
    }
  }
  return path;
}

bool SameFile(const QString& a, const QString& b) {
  const TIdentity first = IdentityOf(a);
  const TIdentity second = IdentityOf(b);
  // One missing folder is enough to fall back to comparing text. cleanPath resolves ".." by the
  // text alone, so links are not followed here.
  if (!first.Known || !second.Known) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(a)) ==
           QDir::cleanPath(QDir::current().absoluteFilePath(b));
  }
  return first.Device == second.Device && first.Inode == second.Inode && first.Name == second.Name;
}
