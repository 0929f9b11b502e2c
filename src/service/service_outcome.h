#pragma once

// How a query to the update service ended, as the page that asked sees it.
enum class QueryOutcome {
    Succeeded,
    Failed,         // the failure page explains FailReason
    RequestFailed,  // the request could not be made; an error box was shown and the page stays
};
