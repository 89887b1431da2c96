#pragma once

#include "core/EditMode.h"

#include <QString>
#include <QStringList>

#include <optional>

class AppContext;

// The settings "自定义设置" edits: settings 1 to 11 of KeyValue (captions of the clients' custom
// fields), 12 to 14 (decimals of quantities, prices and amounts), and from config.ini the
// automatic client code and the rows per printed document.
struct CustomSettings
{
    static constexpr int CaptionCount = 11;
    static constexpr int MinPrintRows = 5;
    static constexpr int MaxPrintRows = 30;

    QStringList captions = QStringList(CaptionCount);
    int quantityDecimals = 2;
    int priceDecimals = 2;
    int amountDecimals = 2;
    bool autoClientCode = false;
    int printRows = 10;
    bool reminderAtStart = false; // the reminder overview after sign-in
};

// Reads and saves the custom settings without widgets. A save takes effect in the session at
// once, so the next editor, list or printout opened uses it.
class CustomSettingsStore
{
public:
    explicit CustomSettingsStore(AppContext &context);

    // As stored. A decimals row that is not a whole number from 0 to 8 is shown as the default and
    // described in *notices, so the user knows what the next save will write.
    std::optional<CustomSettings> load(QStringList *notices = nullptr);
    // Settings 1 to 14 written in one transaction (a missing row is added), then config.ini.
    SaveOutcome save(const CustomSettings &settings);

private:
    AppContext &m_context;
};
