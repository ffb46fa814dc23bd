#pragma once
// One place that turns a failure's kind into what the user is answered: the
// HTTP status and the dictionary key of the sentence shown. Handlers never
// show a stored error's text to an English or Spanish user: that text is the
// Portuguese detail meant for the log.
#include <string>
#include <string_view>

#include "internal/core/expected.h"

namespace httplib {
struct Response;
}

namespace orlix::server {

struct ErrorAnswer {
    int status;
    std::string_view key;
};

ErrorAnswer AnswerFor(ErrorCode code);

// The sentence for `e` in `lang`. Portuguese users keep the detailed message
// (it is already in their language); everyone else gets the kind's sentence.
// `context` names what was being done, for the log line.
std::string ErrorText(std::string_view lang, const Error& e, std::string_view context);

// A plain-text error answer: the kind's status and ErrorText.
void SendError(httplib::Response& res, std::string_view lang, const Error& e, std::string_view context);

}  // namespace orlix::server
