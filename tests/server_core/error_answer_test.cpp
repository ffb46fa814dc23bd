// What each kind of failure is answered with, and that only Portuguese users
// ever see the stored (Portuguese) detail.
#include "internal/server/http/error_answer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "internal/i18n/i18n.h"

namespace orlix::server {
namespace {

// The dictionaries are loaded once, before the first test of this suite, because its tests compare
// answers with i18n::T. The ErrorWrap test compares only codes and messages and does without them.
class ErrorAnswers : public ::testing::Test {
protected:
    static void SetUpTestSuite() { i18n::LoadDictionaries("no-such-override-folder"); }
};

TEST_F(ErrorAnswers, EachKindHasItsStatusAndASentenceInEveryLanguage) {
    struct Case {
        ErrorCode code;
        int status;
    };
    // Storage and Internal share status 500, so the status alone does not tell these two kinds
    // apart.
    const Case cases[] = {
        {ErrorCode::NotFound, 404}, {ErrorCode::InvalidInput, 400}, {ErrorCode::Refused, 403},
        {ErrorCode::Conflict, 409}, {ErrorCode::Busy, 503},         {ErrorCode::Storage, 500},
        {ErrorCode::Internal, 500},
    };
    for (const auto& c : cases) {
        const ErrorAnswer answer = AnswerFor(c.code);
        SCOPED_TRACE(std::string(answer.key));
        EXPECT_EQ(answer.status, c.status);
        const std::string pt = i18n::T("pt", answer.key), en = i18n::T("en", answer.key), es = i18n::T("es", answer.key);
        // Getting the key itself back would mean that no sentence was found. The two checks after
        // it catch an English or Spanish entry that merely repeats the Portuguese one.
        EXPECT_NE(pt, answer.key) << "the key is in the dictionaries";
        EXPECT_NE(en, pt);
        EXPECT_NE(es, pt);
    }
}

TEST(ErrorWrap, KeepsTheKindOfTheCauseThroughEveryLayer) {
    for (ErrorCode code : {ErrorCode::NotFound, ErrorCode::Busy, ErrorCode::Storage, ErrorCode::Internal}) {
        SCOPED_TRACE(static_cast<int>(code));
        // The inner Wrap runs first and gives "lançamento: banco ocupado"; the outer one then puts
        // "ao salvar: " in front. Only the text grows, while the code stays that of the innermost
        // error.
        const Error wrapped = Wrap("ao salvar", Wrap("lançamento", Error(code, "banco ocupado")));
        EXPECT_EQ(wrapped.code, code);
        EXPECT_EQ(wrapped.message, "ao salvar: lançamento: banco ocupado");
    }
    // An error made from text alone counts as Internal.
    EXPECT_EQ(Error("sem tipo").code, ErrorCode::Internal);
}

TEST_F(ErrorAnswers, OnlyPortugueseUsersSeeTheStoredDetail) {
    const Error storage(ErrorCode::Storage, "tentativa de gravar em um banco somente leitura");
    EXPECT_EQ(ErrorText("pt", storage, "teste"), storage.message);
    EXPECT_EQ(ErrorText("fr", storage, "teste"), storage.message) << "an unknown language reads as Portuguese";
    EXPECT_EQ(ErrorText("en", storage, "teste"), i18n::T("en", "error_storage"));
    EXPECT_EQ(ErrorText("es", storage, "teste"), i18n::T("es", "error_storage"));
    // A busy database has a sentence of its own, in Portuguese too.
    EXPECT_EQ(ErrorText("pt", Error(ErrorCode::Busy, "ocupado"), "teste"), i18n::T("pt", "db_busy_try_again"));

    // Status and body must both come from the error's kind: the Portuguese detail given here must
    // not reach an English reader.
    httplib::Response res;
    SendError(res, "en", Error(ErrorCode::NotFound, "lançamento não encontrado"), "teste");
    EXPECT_EQ(res.status, 404);
    EXPECT_EQ(res.body, i18n::T("en", "error_not_found"));
}

}  // namespace
}  // namespace orlix::server
