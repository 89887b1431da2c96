#pragma once

#include "core/EditMode.h"

#include <QString>

#include <optional>

class AppContext;

// The user company's own data: the one row of SysInfo. Its company name is printed on reports.
struct CompanyInfo
{
    QString company; // F_Code
    QString address; // F_Name
    QString manager;
    QString phone;
    QString mobile; // F_HandPhone
    QString homepage;
    QString email;
    QString legalPerson; // F_Enroler
    QString profile; // F_Mem
};

// Reads and saves the company row without widgets, and opens its homepage and mail address.
class CompanyInfoStore
{
public:
    explicit CompanyInfoStore(AppContext &context);

    // The stored row; an empty record when the table has none. Nothing when the read failed (said).
    std::optional<CompanyInfo> load();
    // Trimmed texts, checked against the column sizes, written in one transaction: the row is
    // updated, or inserted when the table has none. The session's company name is read again.
    SaveOutcome save(const CompanyInfo &info);

    // "主页": only http and https addresses are handed to the desktop; false when refused (said).
    bool openHomepage(const QString &text);
    // "电子邮箱": a new message to a valid address; false when the text is not one (nothing said:
    // the box simply holds no address yet) or the desktop refused (said).
    bool openMail(const QString &text);

    // Letters A–Z, digits, "-", ".", "_" and one "@" with a name before it; after it a domain of
    // more than three characters with a dot, no "..", and at least three characters after the dot.
    static bool isMailAddress(const QString &text);

private:
    AppContext &m_context;
};
