#pragma once

// One saver run for a test: the program on virtual time, fresh globals and the
// saver window, plus the settings file in a folder of the test's own.

#include "platform/Program.h"
#include "saver/Form1.h"
#include "support/ConfigHome.h"
#include "support/TestClock.h"
#include "support/ToolkitAccess.h"

#include <QApplication>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

struct SaverRun {
    support::TestClock clock;
    platform::Program program{"/s", false, clock};
    vortisk::Globals globals;
    vortisk::Form1 form1{globals};

    // Runs the given number of ticks at the loaded speed.
    void ticks(long long count) { clock.advance(count * globals.Speed); }
};

// The settings file in the test's settings folder then holds the given lines
// of the saver's section, or is missing when there are none.
inline void writeSettings(const ConfigHome& home, const QStringList& lines)
{
    const QString path = home.filePath("vortisk.ini");
    QFile::remove(path);
    if (lines.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write("[Screensaver.vortisk]\n");
    for (const QString& line : lines)
        file.write(line.toUtf8() + "\n");
}

// The shown top-level widgets other than the saver window: the covers of the other screens.
inline QList<QWidget*> covers(const vortisk::Form1& form)
{
    QList<QWidget*> result;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != widgetOf(form) && widget->isVisible())
            result.append(widget);
    }
    return result;
}

// Floats compared to the last bit, with both values in the message.
#define COMPARE_EXACT(actual, expected)                                                                                \
    do {                                                                                                               \
        const float a_ = (actual);                                                                                     \
        const float e_ = (expected);                                                                                   \
        QVERIFY2(a_ == e_,                                                                                             \
                 qPrintable(QStringLiteral("%1 is %2, expected %3")                                                    \
                                .arg(#actual)                                                                          \
                                .arg(double(a_), 0, 'g', 10)                                                           \
                                .arg(double(e_), 0, 'g', 10)));                                                        \
    } while (false)
