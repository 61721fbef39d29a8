/*
 * Puts the stream back together in the order it is called: the header line first, then each
 * frame's FRAME line and samples.
 */
#include "y4m_writer.h"

namespace hushlet::tool {

void writeY4mHeader(OutputFile& output, const Y4mHeader& header) {
    const std::string line = header.line + "\n";
    output.write(line.data(), line.size());
}

void writeY4mFrame(OutputFile& output, const std::string& parameters, const Picture& picture) {
    writeY4mFrame(output, parameters, pictureRows(picture));
}

void writeY4mFrame(OutputFile& output, const std::string& parameters, std::span<const ConstPlaneRows> planes) {
    // The parameters bring their own leading blank, so none is added here.
    const std::string line = "FRAME" + parameters + "\n";
    output.write(line.data(), line.size());
    output.writeRows(planes);
}

}  // namespace hushlet::tool
