#pragma once

#include <QByteArray>
#include <QTemporaryFile>

// The offscreen platform with one screen of 1366 × 768, a common office laptop's. Call before the
// application object is made: windows checked on it fit the smallest screens the program meets.
inline void useLaptopScreen()
{
    static QTemporaryFile config; // removed when the program ends
    if (!config.open())
        return;
    config.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768,)"
                 R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
}
