#pragma once

#include "core/Desktop.h"

#include <QStringList>

// A desktop for tests: records what the program asks it to open or start, and answers `works`.
class RecordingDesktop final : public Desktop
{
public:
    bool openUrl(const QString &url) override { return record(urls, url); }
    bool openFile(const QString &path) override { return record(files, path); }
    bool mailTo(const QString &address) override { return record(mails, address); }
    bool startCalculator() override { return record(started, QStringLiteral("calculator")); }
    bool startEditor() override { return record(started, QStringLiteral("editor")); }

    bool works = true;
    QStringList urls;
    QStringList files;
    QStringList mails;
    QStringList started;

private:
    bool record(QStringList &calls, const QString &call)
    {
        calls.append(call);
        return works;
    }
};
