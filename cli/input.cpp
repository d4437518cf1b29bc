// BMP and JPEG inputs of the command-line tool: converted to a GIF first, as the program
// converts a picture it opens, into the temporary folder the command gives (a folder of the
// command's own). The converted files go when the process ends.
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/commands.h"
#include "raster/import.h"

namespace {

// Full names only, so that removing them at exit needs nothing else that may be gone.
struct ConvertedFiles {
    std::vector<std::string> names;
    ~ConvertedFiles()
    {
        for (const std::string& f : names) unlink(f.c_str());
    }
};

ConvertedFiles& Converted()
{
    static ConvertedFiles files;
    return files;
}

// Messages of the conversion become report lines naming the input.
class ReportedMessages : public ConvertMessages {
public:
    ReportedMessages(CodecHost& host, const std::string& in) : host_(host), in_(in) {}
    void Error(const char* text) override { ReportLine(host_, "%s: %s", in_.c_str(), text); }

private:
    CodecHost& host_;
    const std::string& in_;
};

}  // namespace

bool PrepareInput(const std::string& in, CodecHost& host, std::string& gifPath, const std::string& tempFolder)
{
    gifPath = in;
    // A GIF, a file that cannot be read or one that is no picture at all goes to the GIF
    // reader, whose messages say so as for any other input.
    const PictureKind kind = SniffPicture(in);
    if (kind != PictureKind::Jpeg && kind != PictureKind::Bmp) return true;

    ReportedMessages messages(host, in);
    ConvertContext ctx{host, messages, nullptr, tempFolder};
    std::string current = in;
    if (!ConvertPicture(current, ctx)) return false;
    Converted().names.push_back(current);
    gifPath = current;
    return true;
}
