// The network library's one export.
#include "core/request/network/network_parts.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT const network_module::Table *app_network_table()
{
    // Built on the first call and shared by later ones; its static lifetime keeps the returned
    // pointer valid after the return.
    static const network_module::Table table{
        .connections = network_parts::connections,
        .postJson = network_parts::postJson,
        .get = network_parts::get,
        .download = network_parts::download,
    };
    return &table;
}
