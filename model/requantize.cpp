/*
 * Re-encodes an F16 or F32 whisper model file as another weight type. The source must pass the
 * model-file check first. Its preamble is then read into memory, and each tensor is read, widened
 * to F32 and passed to WhisperFileWriter, which stores it in the target type. Output goes to a
 * PartFile that is published only after the writer closes cleanly and the written file passes the
 * same check. After each tensor, progress is reported as a share of the file read, and a false
 * answer ends the work with kConvertStopped.
 */
#include "model/requantize.h"

#include <cstdint>
#include <fstream>
#include <map>

#include <ggml.h>

#include "model/model_file_check.h"
#include "model/model_layout.h"
#include "model/whisper_file_writer.h"

namespace fs = std::filesystem;

namespace {

// Reads a file the model-file check has passed: its structure is sound, so
// a short read here means the file changed under us.
class SourceReader {
public:
    explicit SourceReader(const fs::path& path) : in_(path, std::ios::binary) {}
    bool ok() const { return !in_.fail(); }
    // Returns 0 on a short read and leaves the stream failed; callers look at ok() after a group
    // of reads.
    std::int32_t i32() {
        std::int32_t value = 0;
        in_.read(reinterpret_cast<char*>(&value), 4);
        return value;
    }
    void raw(void* data, std::size_t bytes) { in_.read(static_cast<char*>(data), static_cast<std::streamsize>(bytes)); }
    // peek at the end of the file sets only eofbit, so ok() stays true after the last tensor and
    // the loop ends cleanly.
    bool atEnd() { return in_.peek() == std::char_traits<char>::eof(); }
    // tellg gives -1 once the stream has failed.
    std::int64_t position() { return static_cast<std::int64_t>(in_.tellg()); }

private:
    std::ifstream in_;
};

}  // namespace

ConvertOutcome requantizeModelFile(const std::string& input, const std::string& output, WeightType type,
                                   const ConvertProgress& progress) {
    const fs::path source = pathOf(input);
    std::error_code sized;
    // The file size is the denominator for progress.
    const std::uintmax_t total = fs::file_size(source, sized);
    if (sized) return {kConvertBadInput, input + ": cannot be read"};
    if (const std::string problem = checkModelFile(input.c_str()); !problem.empty())
        return {kConvertBadInput, input + ": " + problem};
    SourceReader in(source);
    if (!in.ok() || in.i32() != static_cast<std::int32_t>(kModelMagic))
        return {kConvertBadInput, input + ": not a whisper model file"};
    ModelHeader h;
    for (std::int32_t* field : {&h.nVocab, &h.nAudioCtx, &h.nAudioState, &h.nAudioHead, &h.nAudioLayer,
                                &h.nTextCtx, &h.nTextState, &h.nTextHead, &h.nTextLayer, &h.nMels, &h.ftype})
        *field = in.i32();
    // The version part is stripped, so 2001 is treated as 1.
    const std::int32_t fileType = h.ftype % kQuantVersionFactor;
    if (fileType != GGML_FTYPE_MOSTLY_F16 && fileType != GGML_FTYPE_ALL_F32)
        return {kConvertBadInput, input + ": already quantized (only F16 and F32 files are read)"};
    const std::int32_t mels = in.i32(), bins = in.i32();
    std::vector<float> mel(static_cast<std::size_t>(mels) * bins);
    in.raw(mel.data(), mel.size() * 4);
    std::vector<std::string> vocabulary(static_cast<std::size_t>(in.i32()));
    for (std::string& token : vocabulary) {
        token.resize(static_cast<std::size_t>(in.i32()));
        in.raw(token.data(), token.size());
    }

    // Keyed by name, so tensors may come in any order; the layout, not the file's own dimensions,
    // gives each tensor's shape and kind.
    std::map<std::string, TensorLayout> layouts;
    for (TensorLayout& layout : modelTensors(h)) layouts.emplace(layout.name, std::move(layout));
    // Every early return below leaves the part file to PartFile's destructor, which deletes it.
    PartFile part(pathOf(output));
    WhisperFileWriter out(part.path(), type);
    if (!out.ok()) return {kConvertCannotWrite, utf8Of(part.path()) + ": cannot be created"};
    out.writePreamble(h, mel, vocabulary);
    std::vector<float> values;
    std::vector<ggml_fp16_t> halves;
    while (in.ok() && !in.atEnd()) {
        // A tensor record holds its dimension count, name length, stored type, the dimensions, the
        // name and then the data; the stored dimensions are skipped.
        const std::int32_t dims = in.i32(), nameLength = in.i32(), stored = in.i32();
        for (std::int32_t d = 0; d < dims; ++d) (void)in.i32();
        std::string name(static_cast<std::size_t>(nameLength), '\0');
        in.raw(name.data(), name.size());
        const auto found = layouts.find(name);
        // A name the header does not imply, or a failed read, means the file is not the one that
        // was checked.
        if (!in.ok() || found == layouts.end()) return {kConvertBadInput, input + ": changed while it was read"};
        const TensorLayout& layout = found->second;
        values.resize(static_cast<std::size_t>(elementCount(layout)));
        // stored is a ggml type id: F32 data is read directly, F16 is widened row by row, and any
        // other type is refused.
        if (stored == GGML_TYPE_F32) {
            in.raw(values.data(), values.size() * 4);
        } else if (stored == GGML_TYPE_F16) {
            halves.resize(values.size());
            in.raw(halves.data(), halves.size() * 2);
            ggml_fp16_to_fp32_row(halves.data(), values.data(), static_cast<std::int64_t>(values.size()));
        } else {
            return {kConvertBadInput, input + ": tensor " + name + " is already quantized"};
        }
        out.writeTensor(layout, values);
        if (!out.ok()) return {kConvertCannotWrite, utf8Of(part.path()) + ": write failed"};
        // Progress is the share of bytes read: position 50 MB of a 100 MB file reports 0.5.
        if (progress && !progress(static_cast<double>(in.position()) / static_cast<double>(total)))
            return {kConvertStopped, "stopped"};
    }
    // The loop also ends on a failed read; this check tells that case apart from a clean end of
    // file.
    if (!in.ok()) return {kConvertBadInput, input + ": changed while it was read"};
    if (!out.close()) return {kConvertCannotWrite, utf8Of(part.path()) + ": write failed"};
    // publish checks the written file and renames it over the target; a failed check is blamed on
    // the input.
    return part.publish(input);
}
