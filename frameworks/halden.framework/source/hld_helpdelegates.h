// Help delegates: plug-in functions that may answer the host's help requests. A host newer than 15042 keeps the
// delegates itself (general entries 259 and 260); on an older one the library keeps them and puts its dispatcher
// into the host's help function (general entry 156), which then falls through to the help function it replaced.
// Carried by the libraries of the generations whose entry point frees them on the last end (15000 and 17000).
//
// The host calls its help function on its main thread; registration and the last end happen there too.
#pragma once

#include "ostrid/apibase.h"

namespace hld
{

// A help delegate: the four words of a help request as the host passes them; non-zero when it handled the request.
using HelpDelegate = ostrid::Int32 (*)(ostrid::Int, ostrid::Int, ostrid::Int, ostrid::Int);

// The host version above which the host keeps the delegates itself.
inline constexpr ostrid::Int32 LAST_VERSION_WITHOUT_HELP_DELEGATES = 15042;

} // namespace hld

// Registers a delegate. A newer host is handed all four words and answers; on an older one the delegate joins the
// library's list (0 when the list cannot grow), the first registration installs the dispatcher, and the answer is 1.
ostrid::Int32 RegisterHelpDelegate(ostrid::Int first, hld::HelpDelegate delegate, ostrid::Int third,
								   ostrid::Int fourth);

// Asks the host to show a help topic: through its native entry on a newer host, through its help function (which may
// be the dispatcher) on an older one. Answers the host's result.
ostrid::Int32 ShowHelpTopic(ostrid::Int first, ostrid::Int second, ostrid::Int third, ostrid::Int fourth);

// The dispatcher the host's help function is replaced with: the delegates in registration order, 1 from the first that
// handles the request; when none does, the replaced help function's answer (0 when there was none).
ostrid::Int32 DispatchHelpDelegates(ostrid::Int first, ostrid::Int second, ostrid::Int third, ostrid::Int fourth);

// FreeHelpDelegates (hld_pmain.h) empties the list on the last end.
