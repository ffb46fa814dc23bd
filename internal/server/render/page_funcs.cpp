// The function map handed to every page template.
#include "internal/server/render/page_funcs.h"

#include "internal/core/money.h"

#include "internal/i18n/format.h"
#include "internal/i18n/i18n.h"
#include "internal/server/render/page_funcs_args.h"

namespace orlix::server {
namespace {

using tmpl::Value;
using Args = std::span<const Value>;

// Looks up a key in the given language, filling placeholders when the third argument is a map. A
// missing third argument reads as null, so it takes the plain lookup, as does a value of some
// other kind.
Value Translate(Args a) {
    std::string lang = ArgText(Arg(a, 0)), key = ArgText(Arg(a, 1));
    const Value& placeholders = Arg(a, 2);
    if (placeholders.kind() != Value::Kind::Map) return Value(i18n::T(lang, key));
    i18n::Params params;
    // Values go through ArgText because Params takes text: a number in the map is passed as it
    // would print.
    for (const auto& [name, v] : placeholders.AsMap()) params[name] = ArgText(v);
    return Value(i18n::T(lang, key, params));
}

// dict "name" value "name" value ...: a map, e.g. placeholders for T.
Value Dict(Args a) {
    tmpl::Map out;
    // Steps over pairs and stops when no value follows a name, so of "a" 1 "b" only a is kept. A
    // name given twice keeps its last value.
    for (size_t i = 0; i + 1 < a.size(); i += 2) out[ArgText(a[i])] = a[i + 1];
    return Value::MakeMap(std::move(out));
}

// Sums its arguments, first scanning the kinds: a single float makes the whole sum floating, so 1
// and 2.5 give 3.5, while 1 and 2 stay the integer 3. No arguments give the integer 0.
Value Add(Args a) {
    bool anyFloat = false;
    for (const Value& v : a) anyFloat = anyFloat || v.kind() == Value::Kind::Float;
    if (anyFloat) {
        double sum = 0;
        for (const Value& v : a) sum += v.AsFloat();
        return Value(sum);
    }
    int64_t sum = 0;
    for (const Value& v : a) sum += v.AsInt();
    return Value(sum);
}

Value ToJson(Args a) {
    std::string json = Arg(a, 0).ToJson();
    // An empty JSON text becomes an empty array, so a script that assigns the result still has a
    // value to read.
    return Value::SafeJs(json.empty() ? "[]" : json);
}

// Turns list elements into texts, because IsSelectedCaixa compares codes as text.
std::vector<std::string> TextList(const Value& v) {
    std::vector<std::string> out;
    for (const Value& e : v.AsList()) out.push_back(ArgText(e));
    return out;
}

Value CampoTabelaLabel(Args a) {
    std::string field = ArgText(Arg(a, 0)), lang = ArgText(Arg(a, 1));
    if (field == "valorentrada") return Value(i18n::T(lang, "value_entry"));
    if (field == "valorsaida") return Value(i18n::T(lang, "value_exit"));
    if (field == "valorentrada-valorsaida") return Value(i18n::T(lang, "entry_minus_exit"));
    if (field == "valorsaida-valorentrada") return Value(i18n::T(lang, "exit_minus_entry"));
    // A field outside the four known ones is shown as written, untranslated.
    return Value(field);
}

Value ConfirmacaoLabel(Args a) {
    std::string value = ArgText(Arg(a, 0)), lang = ArgText(Arg(a, 1));
    if (value == "0") return Value(i18n::T(lang, "open_status"));
    if (value == "1") return Value(i18n::T(lang, "closed"));
    // Anything but "0" and "1", an empty or missing value included, means no filter on the status.
    return Value(i18n::T(lang, "all"));
}

// The keys are the names templates call. The lambdas adapt positional arguments to plain functions
// and read them through Arg, so a call with too few never indexes past the span.
tmpl::FuncMap BuildFuncs() {
    tmpl::FuncMap f;
    f["T"] = Translate;
    f["fmtMoney"] = [](Args a) { return Value(i18n::FormatCurrency(ArgText(Arg(a, 0)), Arg(a, 1).AsFloat())); };
    f["fmtDate"] = [](Args a) {
        return Value(i18n::FormatDate(ArgText(Arg(a, 0)), ArgText(Arg(a, 1)), Arg(a, 2).AsBool()));
    };
    f["fmtISODate"] = [](Args a) { return Value(FmtISODate(ArgText(Arg(a, 0)))); };
    // A running balance as whole cents, for the page to hand back exactly.
    f["cents"] = [](Args a) { return Value(core::Money::FromStored(Arg(a, 0).AsFloat()).Cents()); };
    f["formatMoeda"] = [](Args a) { return Value(FormatMoeda(ArgText(Arg(a, 0)), Arg(a, 1).AsFloat())); };
    f["toJson"] = ToJson;
    f["addslashes"] = [](Args a) { return Value(AddSlashes(ArgText(Arg(a, 0)))); };
    f["isSelectedCaixa"] = [](Args a) { return Value(IsSelectedCaixa(Arg(a, 0).AsInt(), TextList(Arg(a, 1)))); };
    f["hasItemInCSV"] = [](Args a) { return Value(HasItemInCSV(Arg(a, 0).AsInt(), ArgText(Arg(a, 1)))); };
    f["resolveMnemonicos"] = [](Args a) { return Value(ResolveMnemonicos(ArgText(Arg(a, 0)), Arg(a, 1))); };
    f["resolveContas"] = [](Args a) { return Value(ResolveContas(ArgText(Arg(a, 0)), Arg(a, 1))); };
    f["campoTabelaLabel"] = CampoTabelaLabel;
    f["confirmacaoLabel"] = ConfirmacaoLabel;
    f["fmtBytes"] = [](Args a) { return Value(FmtBytes(Arg(a, 0).AsInt())); };
    f["dict"] = Dict;
    f["add"] = Add;
    return f;
}

}  // namespace

const tmpl::FuncMap& PageFuncs() {
    // Built on the first call and shared from then on; initialisation of a local static is
    // thread-safe, and the returned reference stays valid while the program runs.
    static const tmpl::FuncMap funcs = BuildFuncs();
    return funcs;
}

}  // namespace orlix::server
