/*
 * Threads a Context through the template tree and writes an EscapePlan into each output node it
 * passes. Text moves the context, branches are walked from the same start and joined, and a call
 * is followed into a copy of the definition, remembered by name and starting context. A returned
 * failure stops the walk at once, while an Error context travels on until the next action or call,
 * or the end of the template, turns it into a failure. The tree is changed in place and the list
 * of callees grows during the walk.
 */
#include "internal/web/engine/escape_analysis.h"

#include <utility>

#include "internal/web/engine/source_error.h"
#include "internal/web/engine/transition.h"

namespace orlix::tmpl {
namespace {

Escaper EscaperFor(const Context& c) {
    switch (c.state) {
        case State::Text: return Escaper::HtmlText;
        case State::RCData: return Escaper::Html;
        case State::Tag:
        case State::AttrName:
        case State::AfterName: return Escaper::AttrName;
        case State::BeforeValue:
        // Plain adds no escaping of its own; the plan's quoting brings the HTML escaping an
        // attribute value needs.
        case State::Attr: return Escaper::Plain;
        case State::Url:
            switch (c.urlPart) {
                case UrlPart::None: return Escaper::UrlStart;
                case UrlPart::PreQuery: return Escaper::UrlPath;
                // Query escaping is safe in every part of a URL: it also
                // encodes the ":" a scheme would need.
                case UrlPart::QueryOrFrag:
                case UrlPart::Unknown: return Escaper::UrlQuery;
            }
            break;
        case State::Js: return Escaper::JsValue;
        case State::JsDqStr:
        case State::JsSqStr: return Escaper::JsString;
        case State::JsTmplLit: return Escaper::JsTemplate;
        case State::JsRegexp: return Escaper::JsRegexp;
        case State::Css: return Escaper::CssValue;
        case State::CssDqStr:
        case State::CssSqStr: return Escaper::CssString;
        // Output inside a comment is dropped, so a value has no chance to close the comment.
        case State::JsLineCmt:
        case State::JsBlockCmt:
        case State::CssCmt:
        case State::HtmlCmt:
        case State::Error: return Escaper::Elide;
    }
    return Escaper::Elide;
}

// Both quote characters share one quoting, because the HTML escaping replaces either of them.
AttrQuoting QuotingFor(Delim d) {
    switch (d) {
        case Delim::None: return AttrQuoting::None;
        case Delim::DoubleQuote:
        case Delim::SingleQuote: return AttrQuoting::Quoted;
        case Delim::SpaceOrTagEnd: return AttrQuoting::Unquoted;
    }
    return AttrQuoting::None;
}

// The context after an action's output, given the (nudged) context it was in.
Context AfterAction(Context c) {
    // Only the first action of a URL can supply its scheme: in "{{.A}}{{.B}}" the first gets
    // UrlStart and the second UrlPath. The other parts, Unknown included, stay as they are.
    if (c.state == State::Url && c.urlPart == UrlPart::None) c.urlPart = UrlPart::PreQuery;
    // A value has just been written, so a following "/" divides, as in "{{.N}} / 2".
    if (c.state == State::Js) c.jsCtx = JsCtx::DivOp;
    return c;
}

std::string Mismatch(std::string_view what, const Context& a, const Context& b) {
    return std::string(what) + " (" + Describe(a) + " vs " + Describe(b) + ")";
}

// Identifies a context for the table of escaped copies.
std::string ContextKey(const Context& c) {
    // One byte for each field that equality compares, with templateDepth split into a low and a
    // high byte. A field added to Context and its equality must be added here too, or calls from
    // differing contexts would share one copy. The reason is left out, as in equality.
    return {static_cast<char>(c.state),
            static_cast<char>(c.delim),
            static_cast<char>(c.urlPart),
            static_cast<char>(c.jsCtx),
            static_cast<char>(c.attr),
            static_cast<char>(c.element),
            static_cast<char>(c.templateDepth & 0xFF),
            static_cast<char>(c.templateDepth >> 8)};
}

// Serves one run. It keeps views and references, so the name, the definitions and the callee list
// must outlive it.
class Analyzer {
public:
    Analyzer(std::string_view name, const std::map<std::string, DefinedTemplate>& defines, std::vector<Callee>& callees)
        : name_(name), errorSource_(name), defines_(defines), callees_(callees) {}

    orlix::Status Run(NodeList& root) {
        auto end = Walk(root, Context{});
        if (!end) return end.error();
        // An error with no action or call after it surfaces only here, so the place where it began
        // has to be remembered.
        if (end->state == State::Error) return SourceError(errorSource_, errorLine_, Describe(*end));
        return orlix::Ok();
    }

private:
    orlix::Expected<Context> Walk(NodeList& nodes, Context c) {
        for (Node& node : nodes) {
            auto next = WalkNode(node, c);
            if (!next) return next;
            c = *next;
        }
        return c;
    }

    orlix::Expected<Context> WalkNode(Node& node, const Context& c) {
        switch (node.kind) {
            case Node::Kind::Text: {
                Context after = AfterText(c, node.text);
                // Recorded only on the step into Error, so later text cannot overwrite the place.
                // The source is kept along with the line because the text may belong to a called
                // definition.
                if (after.state == State::Error && c.state != State::Error) {
                    errorLine_ = node.line;
                    errorSource_ = name_;
                }
                return after;
            }
            case Node::Kind::Invoke: return WalkInvoke(node, c);
            case Node::Kind::Output: return WalkOutput(node, c);
            // An assignment prints nothing, so the context passes through unchanged.
            case Node::Kind::Assign: return c;
            case Node::Kind::If: return WalkIf(node, c);
            case Node::Kind::With: return WalkWith(node, c);
            case Node::Kind::Range: return WalkRange(node, c);
        }
        return c;
    }

    orlix::Expected<Context> WalkOutput(Node& node, const Context& c) {
        if (c.state == State::Error)
            return SourceError(name_, node.line, "cannot escape action: " + Describe(c));
        Context at = Nudge(c);
        node.plan = PlanFor(at);
        // Read from c, not from the nudged context, which has already left BeforeValue. It is true
        // for "class={{.C}}" and false for "class=a{{.C}}", where the value has begun.
        node.plan.startsUnquotedValue = c.state == State::BeforeValue;
        return AfterAction(at);
    }

    orlix::Expected<Context> JoinAll(const Node& node, std::string_view what, const std::vector<Context>& ends) {
        // Needs at least one end. The ends are folded from left to right, so a mismatch message
        // shows the context joined so far against the first end that does not fit.
        Context joined = ends[0];
        for (size_t i = 1; i < ends.size(); ++i) {
            auto j = Join(joined, ends[i]);
            if (!j) return SourceError(name_, node.line, Mismatch(what, joined, ends[i]));
            joined = *j;
        }
        return joined;
    }

    orlix::Expected<Context> WalkIf(Node& node, const Context& c) {
        std::vector<Context> ends;
        for (IfBranch& branch : node.branches) {
            auto end = Walk(branch.body, c);
            if (!end) return end;
            ends.push_back(*end);
        }
        // Walked even when there is no else: an empty body ends in c, which stands for the path
        // where no condition holds.
        auto elseEnd = Walk(node.elseBody, c);
        if (!elseEnd) return elseEnd;
        ends.push_back(*elseEnd);
        return JoinAll(node, "{{if}} branches end in different contexts", ends);
    }

    orlix::Expected<Context> WalkWith(Node& node, const Context& c) {
        auto bodyEnd = Walk(node.body, c);
        if (!bodyEnd) return bodyEnd;
        auto elseEnd = Walk(node.elseBody, c);
        if (!elseEnd) return elseEnd;
        return JoinAll(node, "{{with}} branches end in different contexts", {*bodyEnd, *elseEnd});
    }

    // The body may run any number of times, so it must lead back to a
    // context it can start again from.
    orlix::Expected<Context> WalkRange(Node& node, const Context& c) {
        static constexpr std::string_view kLoopMismatch = "{{range}} body ends in a different context than it starts in";
        // Example: a body of just "{{.}}" at the start of a URL goes from UrlPart None to
        // PreQuery. These join to Unknown, the second walk starts and ends in Unknown, and the
        // loop is accepted.
        auto firstEnd = Walk(node.body, c);
        if (!firstEnd) return firstEnd;
        Context loop = c;
        if (!(*firstEnd == c)) {
            auto joined = Join(c, *firstEnd);
            if (!joined) return SourceError(name_, node.line, Mismatch(kLoopMismatch, c, *firstEnd));
            // The second walk overwrites the plans of the first, so the body keeps the escaping
            // chosen for the joined context, which has to suit the first round and the later ones
            // alike.
            auto againEnd = Walk(node.body, *joined);
            if (!againEnd) return againEnd;
            auto stable = Join(*joined, *againEnd);
            // The joined context must absorb the second end without changing; otherwise a further
            // round could start somewhere the plans do not cover.
            if (!stable || !(*stable == *joined))
                return SourceError(name_, node.line, Mismatch(kLoopMismatch, *joined, *againEnd));
            loop = *joined;
        }
        // The else body runs instead of the loop, so it starts from c and not from the loop's end.
        auto elseEnd = Walk(node.elseBody, c);
        if (!elseEnd) return elseEnd;
        return JoinAll(node, "{{range}} branches end in different contexts", {loop, *elseEnd});
    }

    // A call continues in the context its escaped copy of the definition
    // ends in. A recursive call meets the copy still being escaped: it is
    // taken to end where it starts, which is checked once the copy is done.
    orlix::Expected<Context> WalkInvoke(Node& node, const Context& c) {
        if (c.state == State::Error) return SourceError(name_, node.line, "cannot escape action: " + Describe(c));
        auto defined = defines_.find(node.text);
        if (defined == defines_.end()) return SourceError(name_, node.line, "no such template " + QuoteName(node.text));
        std::string key = node.text + '\0' + ContextKey(c);
        if (auto known = escaped_.find(key); known != escaped_.end()) {
            Escaped& copy = known->second;
            node.callee = copy.index;
            // The copy is still being walked further up the call stack, so its end is unknown.
            // Marking it makes that outer walk check the assumption that it ends in c.
            if (!copy.done) copy.recursive = true;
            return copy.done ? copy.end : c;
        }
        const DefinedTemplate& def = defined->second;
        // The slot is taken before the body is walked, so that a recursive call can already refer
        // to it. Nested calls append to the same list and may move its elements, hence an index
        // rather than a reference.
        int index = static_cast<int>(callees_.size());
        callees_.push_back(Callee{def.source, {}, def.slotCount});
        escaped_[key].index = index;
        node.callee = index;
        // The 101st nested copy fails. The early return leaves depth_ raised, which does not
        // matter because the failure ends the whole run.
        if (++depth_ > kMaxCallDepth) return SourceError(name_, node.line, "templates call each other too deeply");

        // The walk writes plans into the nodes, so it works on a copy; the definition stays
        // untouched for calls from other contexts.
        NodeList body = def.body;
        // Messages from inside the body must name the definition's source; the caller's name comes
        // back before any failure is passed on.
        std::string_view caller = std::exchange(name_, def.source);
        auto end = Walk(body, c);
        name_ = caller;
        --depth_;
        if (!end) return end;
        callees_[static_cast<size_t>(index)].body = std::move(body);
        Escaped& copy = escaped_[key];
        // Recursive calls were treated as ending in c, so the plans after them hold only if the
        // body does end there. A definition that calls itself in HTML text and then leaves a tag
        // open is refused.
        if (copy.recursive && !(*end == c))
            return SourceError(def.source, def.line,
                               Mismatch("recursive template " + QuoteName(node.text) +
                                            " ends in a different context than it starts in",
                                        c, *end));
        copy.done = true;
        copy.end = *end;
        return *end;
    }

    static std::string QuoteName(const std::string& name) { return "\"" + name + "\""; }

    // The end means something only once done is set; until then a lookup must use the caller's
    // context.
    struct Escaped {
        int index = -1;
        bool done = false;
        bool recursive = false;
        Context end;
    };

    // Copies being escaped nest as calls do; the limit keeps a long chain of
    // distinct contexts from exhausting the stack.
    static constexpr int kMaxCallDepth = 100;

    std::string_view name_;
    std::string_view errorSource_;
    int errorLine_ = 1;
    const std::map<std::string, DefinedTemplate>& defines_;
    std::vector<Callee>& callees_;
    std::map<std::string, Escaped> escaped_;
    int depth_ = 0;
};

}  // namespace

// Does not nudge, so the caller passes the context the output really lands in. startsUnquotedValue
// keeps its default, and WalkOutput fills it in.
EscapePlan PlanFor(const Context& c) {
    EscapePlan plan;
    plan.escaper = EscaperFor(c);
    plan.quoting = QuotingFor(c.delim);
    return plan;
}

// On failure, root may hold some plans already and callees may contain entries with empty bodies.
orlix::Status AnalyzeEscaping(std::string_view name, NodeList& root,
                              const std::map<std::string, DefinedTemplate>& defines, std::vector<Callee>& callees) {
    return Analyzer(name, defines, callees).Run(root);
}

}  // namespace orlix::tmpl
