/*
 * Builds statement files as strings from a short list of transactions, so one list can be uploaded
 * in different formats. Ofx1Latin1 wraps the blocks from OfxTransactions in a fixed header and
 * account and converts the result to Latin-1 at the end, while Ofx2Xml writes its own closed
 * elements and stays in UTF-8. The balance is copied as given and is not checked against the
 * transactions.
 */
#pragma once
// Bank statements written by the tests: OFX 1.x SGML in Latin-1, OFX 2 XML
// in UTF-8, and the CSV styles banks export.
#include <string>
#include <vector>

namespace orlix::testing {

struct OfxTxn {
    std::string date;    // YYYYMMDD
    std::string amount;  // as the bank writes it ("-150.25")
    std::string fitid;
    std::string name;  // UTF-8 here; the SGML file gets it in Latin-1
    std::string checknum;
};

// Handles ASCII and the letters from U+00C0 to U+00FF, which covers Portuguese. In UTF-8 these
// letters are 0xC3 plus a second byte whose low six bits complete the code: "ã" is C3 A3, A3 & 3F
// is 23, and 23 | C0 gives E3. Other bytes are copied unchanged, so texts should keep to this
// range.
inline std::string ToLatin1(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c == 0xC3 && i + 1 < utf8.size()) {
            // The increment consumes the second byte as well; the size check before it keeps a
            // lone 0xC3 at the end from reading past the text.
            out += static_cast<char>((static_cast<unsigned char>(utf8[++i]) & 0x3F) | 0xC0);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

inline std::string OfxTransactions(const std::vector<OfxTxn>& txns) {
    std::string out;
    for (const auto& t : txns) {
        // The type follows from the sign, so anything without a leading minus is a credit. The
        // date gets a noon time with a -3 zone, which a reader must cut off to arrive at the plain
        // day.
        out += "<STMTTRN>\n<TRNTYPE>" + std::string(t.amount[0] == '-' ? "DEBIT" : "CREDIT") + "\n<DTPOSTED>" + t.date +
               "120000[-3:BRT]\n<TRNAMT>" + t.amount + "\n<FITID>" + t.fitid + "\n";
        // Without a document the tag is left out altogether, as opposed to being written empty.
        if (!t.checknum.empty()) out += "<CHECKNUM>" + t.checknum + "\n";
        out += "<MEMO>" + t.name + "\n</STMTTRN>\n";
    }
    return out;
}

// OFX 1.02: SGML without closing tags for values, charset 1252.
inline std::string Ofx1Latin1(const std::vector<OfxTxn>& txns, const std::string& balance) {
    std::string body =
        "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\n"
        "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n<OFX>\n<SIGNONMSGSRSV1><SONRS><STATUS>"
        "<CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20260131<LANGUAGE>POR</SONRS></SIGNONMSGSRSV1>\n"
        "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS><CURDEF>BRL\n"
        "<BANKACCTFROM><BANKID>341<ACCTID>12345<ACCTTYPE>CHECKING</BANKACCTFROM>\n"
        "<BANKTRANLIST><DTSTART>20260101<DTEND>20260131\n" +
        OfxTransactions(txns) + "</BANKTRANLIST><LEDGERBAL><BALAMT>" + balance +
        "<DTASOF>20260131</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
    // Header and tags are plain ASCII and pass through unchanged, so converting the whole file
    // alters just the accented names.
    return ToLatin1(body);
}

// OFX 2.1: XML, every element closed.
inline std::string Ofx2Xml(const std::vector<OfxTxn>& txns, const std::string& balance) {
    std::string list;
    for (const auto& t : txns) {
        // Differs from the SGML form in more than the closing tags: the date has no time and the
        // description goes in NAME instead of MEMO. Values are inserted without escaping, so names
        // must not contain & or <.
        list += "<STMTTRN><TRNTYPE>" + std::string(t.amount[0] == '-' ? "DEBIT" : "CREDIT") + "</TRNTYPE><DTPOSTED>" +
                t.date + "</DTPOSTED><TRNAMT>" + t.amount + "</TRNAMT><FITID>" + t.fitid + "</FITID>";
        if (!t.checknum.empty()) list += "<CHECKNUM>" + t.checknum + "</CHECKNUM>";
        list += "<NAME>" + t.name + "</NAME></STMTTRN>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
           "<?OFX OFXHEADER=\"200\" VERSION=\"211\" SECURITY=\"NONE\" OLDFILEUID=\"NONE\" NEWFILEUID=\"NONE\"?>\n"
           "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS>"
           "<DTSERVER>20260131</DTSERVER><LANGUAGE>POR</LANGUAGE></SONRS></SIGNONMSGSRSV1>\n"
           "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1</TRNUID><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS>"
           "<STMTRS><CURDEF>BRL</CURDEF><BANKACCTFROM><BANKID>001</BANKID><ACCTID>999</ACCTID>"
           "<ACCTTYPE>CHECKING</ACCTTYPE></BANKACCTFROM>\n<BANKTRANLIST><DTSTART>20260101</DTSTART>"
           "<DTEND>20260131</DTEND>\n" +
           list + "</BANKTRANLIST><LEDGERBAL><BALAMT>" + balance +
           "</BALAMT><DTASOF>20260131</DTASOF></LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
}

}  // namespace orlix::testing
