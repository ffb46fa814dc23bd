// Request bodies as the server reads them itself: long url-encoded forms and
// multipart forms with files.
#include <gtest/gtest.h>

#include "tests/server_core/live_orlix.h"

namespace orlix::testing {
namespace {

TEST(RequestBodies, LongAndMultipartForms) {
    LiveOrlix orlix;
    ASSERT_TRUE(orlix.ok());
    httplib::Client client("127.0.0.1", orlix.port());

    // Longer than the 8 KiB the HTTP library would accept for such a form.
    httplib::Params longForm = {{"usuario", "admin"}, {"senha", kAdminPassword}, {"filler", std::string(20000, 'x')}};
    auto longAnswer = client.Post("/login", longForm);
    ASSERT_TRUE(longAnswer);
    EXPECT_EQ(longAnswer->status, 303);

    httplib::MultipartFormDataItems multipart = {
        {"usuario", "admin", "", ""},
        {"senha", kAdminPassword, "", ""},
        {"arquivo", "a,b\n1,2\n", "dados.csv", "text/csv"},
    };
    auto multipartAnswer = client.Post("/login", multipart);
    ASSERT_TRUE(multipartAnswer);
    EXPECT_EQ(multipartAnswer->status, 303);
}

}  // namespace
}  // namespace orlix::testing
