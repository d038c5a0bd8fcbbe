#pragma once

// File names as the command line gives them. A Linux file name is a string of bytes, not
// necessarily UTF-8 text: these functions carry every byte through a QString and back, so that
// the file written is the one named, and show such a name readably in a message.

#include <QByteArray>
#include <QString>

// The name's UTF-8 text as it is; each byte that is not part of valid UTF-8 becomes the lone
// surrogate U+DC80..U+DCFF that stands for it (bytes below 0x80 are always valid).
QString DecodeFileName(const QByteArray& bytes);

// The bytes DecodeFileName took the name from: EncodeFileName(DecodeFileName(b)) == b for any b.
// Other text is written as UTF-8; a lone surrogate outside U+DC80..U+DCFF, which no decoded
// name holds, becomes U+FFFD.
QByteArray EncodeFileName(const QString& name);

// The name for a message: each byte that is not text shown as '?'.
QString ShownFileName(const QString& name);

// The path a write to path lands on: symbolic links followed, also to a target that does not
// exist yet, since writing through such a link creates it. A path that is no link is returned
// as it is.
QByteArray FollowLinks(QByteArray path);
// The same, and error set to ELOOP when the links loop or are deeper than the system follows
// (40), else to 0.
QByteArray FollowLinks(QByteArray path, int& error);

// Whether two names reach the same file, so that writing one would replace the other: through
// symbolic links, hard links, ".." or another mount of the same folder. An existing file is
// known by its device and inode (a symbolic link's by its target's); a name not yet taken by the
// folder that would hold it and the name in that folder. Names whose folder does not exist
// are compared as absolute paths.
bool SameFile(const QString& a, const QString& b);
