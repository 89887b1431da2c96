/*
 * Wraps the records client picker when its header is present at build time; without it, available
 * is false and pick returns nothing.
 */
#include "SalesClientPick.h"

#if __has_include("records/ClientPicker.h")
#include "records/ClientPicker.h"
#define VARNEL_CLIENT_PICKER 1
#endif

namespace SalesClientPick {

bool available()
{
#ifdef VARNEL_CLIENT_PICKER
    return true;
#else
    return false;
#endif
}

std::optional<QVariantMap> pick(AppContext &context, QWidget *parent)
{
#ifdef VARNEL_CLIENT_PICKER
    // The picker is asked for a client meant for a sales document.
    return ClientPicker::PickClient(context, PickTarget::SalesDocument, parent);
#else
    Q_UNUSED(context);
    Q_UNUSED(parent);
    return std::nullopt;
#endif
}

} // namespace SalesClientPick
