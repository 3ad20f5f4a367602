/*
 * Brings a model the user chose to the target path: a whisper file is checked and copied through a
 * part file, and a checkpoint folder (or its config.json) is converted to Q8_0. Both routes report
 * progress as a share from 0 to 1 and return a ConvertOutcome.
 */
#include "model/model_import.h"

#include <fstream>
#include <vector>

#include "model/checkpoint_convert.h"
#include "model/model_info.h"

namespace fs = std::filesystem;

namespace {

// The file is described first, so an unsound one is refused before anything is copied.
ConvertOutcome copyModelFile(const std::string& chosen, const std::string& target, const ConvertProgress& progress) {
    const ModelDescription model = describeModelFile(chosen);
    if (!model.error.empty()) return {kConvertBadInput, model.error, model.problem};
    std::error_code same;
    // Choosing the target itself succeeds without copying; an error from equivalent counts as not
    // the same.
    if (fs::equivalent(pathOf(chosen), pathOf(target), same)) return {};
    std::ifstream in(pathOf(chosen), std::ios::binary);
    PartFile part(pathOf(target));
    // The copy goes to the part file's path and publish is reached only once every byte is written
    // and the stream closed cleanly.
    std::ofstream out(part.path(), std::ios::binary | std::ios::trunc);
    if (!out) return {kConvertCannotWrite, utf8Of(part.path()) + ": cannot be created"};
    std::vector<char> buffer(8 << 20);
    std::uint64_t done = 0;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        out.write(buffer.data(), in.gcount());
        if (!out) return {kConvertCannotWrite, utf8Of(part.path()) + ": write failed"};
        done += static_cast<std::uint64_t>(in.gcount());
        // A described size of zero reports progress as 1.
        const double share = model.fileBytes > 0 ? static_cast<double>(done) / static_cast<double>(model.fileBytes) : 1.0;
        if (progress && !progress(share)) return {kConvertStopped, "stopped"};
    }
    // The loop must end at end of file with exactly the described byte count; a read error or any
    // other count is a bad input.
    if (!in.eof() || done != model.fileBytes) return {kConvertBadInput, chosen + ": cannot be read"};
    out.close();
    if (out.fail()) return {kConvertCannotWrite, utf8Of(part.path()) + ": write failed"};
    return part.publish(chosen);
}

}  // namespace

ModelSource modelSourceOf(const fs::path& chosen) {
    std::error_code ignored;
    // Any folder, or a file named config.json, is a checkpoint; everything else, even a path that
    // does not exist, is taken as a whisper file.
    if (fs::is_directory(chosen, ignored) || chosen.filename() == "config.json") return ModelSource::CheckpointFolder;
    return ModelSource::WhisperFile;
}

ConvertOutcome importModel(const std::string& chosen, const std::string& target, const ConvertProgress& progress) {
    const fs::path path = pathOf(chosen);
    if (modelSourceOf(path) == ModelSource::WhisperFile) return copyModelFile(chosen, target, progress);
    const fs::path folder = path.filename() == "config.json" ? path.parent_path() : path;
    return convertCheckpoint(utf8Of(folder), target, WeightType::Q8_0, progress);
}
