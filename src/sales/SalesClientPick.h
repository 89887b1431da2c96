#pragma once

#include <QVariantMap>

#include <optional>

class AppContext;
class QWidget;

// The client picker as the sales document window uses it.
namespace SalesClientPick {

// False while the program is built without the client picker: the button then says so.
bool available();
// The chosen client's t_client row; nothing when closed without a client.
std::optional<QVariantMap> pick(AppContext &context, QWidget *parent);

} // namespace SalesClientPick
