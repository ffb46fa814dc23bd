/*
 * Drives a handler from a row source and passes events on to several handlers. Feed calls Begin
 * even without rows, then exactly one of End and Abort.
 */
#include "internal/reports/row_handler.h"

namespace orlix::reports {

const Error* Feed(RowSource& source, RowHandler& handler) {
    handler.Begin();
    ReportRow row;
    while (source.Next(row)) handler.Row(row);
    // Next answers false both at the end and on an error; only Failure tells them apart.
    const Error* failure = source.Failure();
    if (failure)
        handler.Abort();
    else
        handler.End();
    return failure;
}

void Tee::Begin() {
    for (auto* h : handlers_) h->Begin();
}
void Tee::Row(const ReportRow& row) {
    for (auto* h : handlers_) h->Row(row);
}
void Tee::End() {
    for (auto* h : handlers_) h->End();
}
void Tee::Abort() {
    for (auto* h : handlers_) h->Abort();
}

}  // namespace orlix::reports
