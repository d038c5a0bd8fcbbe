#pragma once

// The program's one way of reading a decimal number typed by the user, on the command line
// and in the dialogs, and of writing one so that it reads back exactly. Reading: a finite number in the C locale (a decimal point whatever the desktop's
// language, an optional exponent), with spaces and tabs around it ignored and nothing else: no
// digit-group separators ("1,000" is refused), as the whole numbers of TryTextToInteger.

#include <QString>
#include <QStringView>
#include <optional>

// The number text holds, or nothing when text is anything else (blank, junk, hexadecimal,
// NaN or infinite, or too large for a double).
std::optional<double> ParseNumber(QStringView text);

// The shortest text that reads back as value, bit for bit ("0.1", "-0", "1e-05").
QString ShortestText(double value);
