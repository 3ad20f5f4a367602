/*
 * Quantizes an F16 or F32 whisper model file into a new file. The preamble is copied record by
 * record with only the ftype rewritten, and the tensors are then handed to the library's example
 * quantizer. One three-row table serves parsing, naming and the ftype lookup. On any failure after
 * the output is opened, that file is removed; the problem comes back as text, and an empty string
 * means success.
 */
#include "model/quantize.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include <common-ggml.h>
#include <ggml.h>

#include "model/model_layout.h"

namespace {

struct TypeName {
    WeightType type;
    const char* name;
    ggml_ftype ftype;
};

constexpr std::array<TypeName, 3> kTypes{{
    {WeightType::F16, "f16", GGML_FTYPE_MOSTLY_F16},
    {WeightType::Q8_0, "q8_0", GGML_FTYPE_MOSTLY_Q8_0},
    {WeightType::Q5_0, "q5_0", GGML_FTYPE_MOSTLY_Q5_0},
}};

// A type missing from the table falls back to the f16 row.
const TypeName& entryOf(WeightType type) {
    for (const TypeName& t : kTypes)
        if (t.type == type) return t;
    return kTypes[0];
}

// Copies `count` bytes, or fails.
bool copyBytes(std::ifstream& in, std::ofstream& out, std::int64_t count) {
    // Copies in 64 KiB chunks; a count of zero copies nothing and only reports the output stream's
    // state.
    std::vector<char> buffer(64 * 1024);
    while (count > 0) {
        const auto n = static_cast<std::streamsize>(std::min<std::int64_t>(count, buffer.size()));
        // A short read stops before the partial chunk is written.
        if (!in.read(buffer.data(), n)) return false;
        out.write(buffer.data(), n);
        count -= n;
    }
    // Write errors are checked once at the end, since a failed stream stays failed.
    return static_cast<bool>(out);
}

bool copyInt(std::ifstream& in, std::ofstream& out, std::int32_t& value) {
    if (!in.read(reinterpret_cast<char*>(&value), sizeof value)) return false;
    out.write(reinterpret_cast<const char*>(&value), sizeof value);
    return static_cast<bool>(out);
}

// Everything before the tensors: magic, header (with the new ftype), mel
// filters and vocabulary.
std::string copyPreamble(std::ifstream& in, std::ofstream& out, ggml_ftype ftype) {
    std::int32_t magic = 0;
    if (!copyInt(in, out, magic) || static_cast<std::uint32_t>(magic) != kModelMagic) return "not a whisper model file";
    // The eleven header fields; header[10] is the ftype.
    std::int32_t header[11] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return "header truncated";
    // The version part is stripped before the source type is checked.
    const std::int32_t sourceType = header[10] % GGML_QNT_VERSION_FACTOR;
    if (sourceType != GGML_FTYPE_ALL_F32 && sourceType != GGML_FTYPE_MOSTLY_F16)
        return "the source must be an F16 or F32 model";
    // The new ftype carries the library's own quantization version: a version of 2 with factor
    // 1000 gives 2000 + ftype.
    header[10] = GGML_QNT_VERSION * GGML_QNT_VERSION_FACTOR + ftype;
    out.write(reinterpret_cast<const char*>(header), sizeof header);

    std::int32_t mels = 0, fftBins = 0;
    // Negative counts are refused before they form a byte count, which is widened to 64 bits: 80 *
    // 201 * 4 = 64,320 bytes.
    if (!copyInt(in, out, mels) || !copyInt(in, out, fftBins) || mels < 0 || fftBins < 0 ||
        !copyBytes(in, out, std::int64_t(mels) * fftBins * 4))
        return "mel filters truncated";
    std::int32_t tokens = 0;
    if (!copyInt(in, out, tokens) || tokens < 0) return "vocabulary truncated";
    for (std::int32_t i = 0; i < tokens; ++i) {
        std::int32_t length = 0;
        if (!copyInt(in, out, length) || length < 0 || !copyBytes(in, out, length)) return "vocabulary truncated";
    }
    return {};
}

}  // namespace

// Names are matched exactly; type is left untouched when none matches.
bool parseWeightType(std::string_view name, WeightType& type) {
    for (const TypeName& t : kTypes) {
        if (name == t.name) {
            type = t.type;
            return true;
        }
    }
    return false;
}

const char* weightTypeName(WeightType type) { return entryOf(type).name; }

std::string quantizeModelFile(const std::string& input, const std::string& output, WeightType type) {
    // f16 is refused here even though the table names it.
    if (type == WeightType::F16) return "f16 is not a quantized type";
    std::ifstream in(input, std::ios::binary);
    if (!in) return "cannot read " + input;
    std::string problem;
    {
        std::ofstream out(output, std::ios::binary | std::ios::trunc);
        if (!out) return "cannot create " + output;
        const ggml_ftype ftype = entryOf(type).ftype;
        problem = copyPreamble(in, out, ftype);
        if (problem.empty()) {
            // The library's tables are set up by its first context.
            ggml_free(ggml_init({0, nullptr, false}));
            // As the library's own tool: positional embeddings and conv biases
            // stay as they are; it quantizes only 2-D tensors.
            const std::vector<std::string> skip{"encoder.conv1.bias", "encoder.conv2.bias",
                                                "encoder.positional_embedding", "decoder.positional_embedding"};
            // The ".*" pattern offers every tensor to the quantizer, and the skip list keeps those
            // four as they are.
            if (!ggml_common_quantize_0(in, out, ftype, {".*"}, skip)) problem = "the library's quantizer failed";
        }
        // Flushing pushes buffered bytes out so that a full disk shows up in the check below.
        out.flush();
        if (problem.empty() && !out) problem = "write failed: " + output;
    }
    // Removes a partly written output, including one cut short by a preamble problem.
    if (!problem.empty()) std::remove(output.c_str());
    return problem;
}
