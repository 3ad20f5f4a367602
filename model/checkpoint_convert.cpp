/*
 * Turns a whisper checkpoint folder (config.json, vocab.json and safetensors weights, in one file
 * or in shards named by an index) into one whisper model file. convertCheckpoint reads and checks
 * both JSON files, locateTensors maps every tensor name to its file and byte range, and each
 * tensor that modelTensors lists is matched by name and shape into a plan in the loader's order.
 * Leftover tensors must be ones isTiedCheckpointTensor accepts. writeWhisperFile streams the plan
 * as floats into a part file, which is published only after every write succeeded. Each failure
 * returns an outcome naming the path and, where it has one, its kind.
 */
#include "model/checkpoint_convert.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include <ggml.h>
#include <nlohmann/json.hpp>

#include "model/model_layout.h"
#include "model/checkpoint_config.h"
#include "model/checkpoint_names.h"
#include "model/mel_filters.h"
#include "model/safetensors.h"
#include "model/whisper_file_writer.h"

namespace fs = std::filesystem;

namespace {

// A tensor's header entry together with the file it lives in, so readValues can later seek into
// that file.
struct Located {
    fs::path file;
    SafetensorsTensor tensor;
};

std::string utf8(const fs::path& path) { return utf8Of(path); }

ConvertOutcome badInput(const std::string& error, ConvertProblem problem = ConvertProblem::None) {
    return {kConvertBadInput, error, problem};
}

// Stopping at end of file still counts as success; only a stream error fails.
bool readWhole(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return static_cast<bool>(in) || in.eof();
}

// For example, {384, 80, 3} gives "[384, 80, 3]".
std::string shapeText(const std::vector<std::uint64_t>& shape) {
    std::string text = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) text += (i ? ", " : "") + std::to_string(shape[i]);
    return text + "]";
}

// Every tensor of the checkpoint by name, from one file or from the shards
// its index names; "" or what is wrong, with its kind where it has one.
std::string locateTensors(const fs::path& folder, std::map<std::string, Located>& tensors, ConvertProblem& kind) {
    std::vector<fs::path> files;
    const fs::path index = folder / "model.safetensors.index.json";
    std::map<std::string, std::string> weightMap;
    // With an index, weight_map names each tensor's shard. A shard name containing a slash or
    // backslash is refused, so every shard lies directly in this folder. The set reads each shard
    // once, however many tensors it holds.
    if (fs::exists(index)) {
        std::string text;
        if (!readWhole(index, text)) return utf8(index) + ": cannot be read";
        const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
        const auto map = json.is_object() ? json.find("weight_map") : json.end();
        if (map == json.end() || !map->is_object()) return utf8(index) + ": no weight_map";
        std::set<std::string> shards;
        for (const auto& [name, file] : map->items()) {
            if (!file.is_string() || file.get<std::string>().find_first_of("/\\") != std::string::npos)
                return utf8(index) + ": tensor \"" + name + "\" names no shard of this folder";
            weightMap[name] = file.get<std::string>();
            shards.insert(file.get<std::string>());
        }
        for (const std::string& shard : shards) files.push_back(folder / pathOf(shard));
    } else if (fs::exists(folder / "model.safetensors")) {
        files.push_back(folder / "model.safetensors");
    } else if (fs::exists(folder / "pytorch_model.bin")) {
        kind = ConvertProblem::OnlyPytorch;
        return utf8(folder / "pytorch_model.bin") +
               ": the PyTorch format is not read (it can run code); download the .safetensors files instead";
    } else {
        kind = ConvertProblem::NoWeights;
        return utf8(folder) + ": no model.safetensors or model.safetensors.index.json";
    }
    for (const fs::path& file : files) {
        const SafetensorsTable table = readSafetensorsTable(utf8(file));
        if (!table.error.empty()) return utf8(file) + ": " + table.error;
        for (const SafetensorsTensor& tensor : table.tensors) {
            // With an index, each tensor must sit in the shard the index names. A tensor the index
            // does not list reads as "" and fails this test too.
            if (!weightMap.empty() && weightMap[tensor.name] != utf8(file.filename()))
                return utf8(file) + ": tensor \"" + tensor.name + "\" is not in the index for this file";
            // A name found in two files is refused rather than letting one silently win.
            if (!tensors.emplace(tensor.name, Located{file, tensor}).second)
                return utf8(file) + ": tensor \"" + tensor.name + "\" twice";
        }
    }
    // The reverse check: every tensor the index promises must have been found in some shard.
    for (const auto& [name, file] : weightMap) {
        if (!tensors.count(name)) return utf8(index) + ": tensor \"" + name + "\" not in " + file;
    }
    return "";
}

// One tensor's values as floats, whatever the checkpoint stored.
bool readValues(const Located& where, std::vector<float>& values) {
    const SafetensorsTensor& t = where.tensor;
    std::ifstream in(where.file, std::ios::binary);
    // The stored bytes run from begin to end; the element count comes from the shape.
    std::vector<char> bytes(static_cast<std::size_t>(t.end - t.begin));
    in.seekg(static_cast<std::streamoff>(t.begin));
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
    values.resize(static_cast<std::size_t>(t.elements()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        switch (t.dtype) {
        case TensorDtype::F32:
            std::memcpy(&values[i], bytes.data() + 4 * i, 4);
            break;
        case TensorDtype::F16: {
            ggml_fp16_t half;
            std::memcpy(&half, bytes.data() + 2 * i, 2);
            values[i] = ggml_fp16_to_fp32(half);
            break;
        }
        // BF16 is the upper half of a float32, so shifting it left by 16 rebuilds the float. For
        // example, 0x3F80 becomes 0x3F800000, which is 1.0f.
        case TensorDtype::BF16: {
            std::uint16_t upper;
            std::memcpy(&upper, bytes.data() + 2 * i, 2);
            const std::uint32_t bits = static_cast<std::uint32_t>(upper) << 16;
            std::memcpy(&values[i], &bits, 4);
            break;
        }
        }
    }
    return true;
}

// The whisper file: preamble, then every tensor in the loader's order.
ConvertOutcome writeWhisperFile(const fs::path& path, const ModelHeader& header,
                                const std::vector<std::string>& vocabulary,
                                const std::vector<std::pair<TensorLayout, Located>>& plan, WeightType type,
                                const ConvertProgress& progress) {
    WhisperFileWriter out(path, type);
    if (!out.ok()) return {kConvertCannotWrite, utf8(path) + ": cannot be created"};
    out.writePreamble(header, melFilters(header.nMels), vocabulary);
    // Progress is weighted by stored bytes, not by elements. With tensors of 100 and 300 bytes,
    // the fraction after the first is 0.25. An empty plan reports 1.0.
    std::uint64_t total = 0, done = 0;
    for (const auto& [layout, where] : plan) total += where.tensor.end - where.tensor.begin;
    std::vector<float> values;
    for (const auto& [layout, where] : plan) {
        if (!readValues(where, values))
            return badInput(utf8(where.file) + ": tensor \"" + where.tensor.name + "\" cannot be read");
        out.writeTensor(layout, values);
        if (!out.ok()) return {kConvertCannotWrite, utf8(path) + ": write failed"};
        done += where.tensor.end - where.tensor.begin;
        // A false answer from the progress callback stops the write; the part file is never
        // published.
        if (progress && !progress(total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0))
            return {kConvertStopped, "stopped"};
    }
    // Closing can still fail on buffered data, so it is checked like every write.
    if (!out.close()) return {kConvertCannotWrite, utf8(path) + ": write failed"};
    return {};
}

}  // namespace

ConvertOutcome convertCheckpoint(const std::string& folderName, const std::string& output, WeightType type,
                                 const ConvertProgress& progress) {
    const fs::path folder = pathOf(folderName);
    std::string config, vocab;
    // Each file carries the problem kind reported if it cannot be read.
    for (const auto& [file, text, kind] : {std::tuple{"config.json", &config, ConvertProblem::NoConfig},
                                           std::tuple{"vocab.json", &vocab, ConvertProblem::BadVocabulary}}) {
        if (!readWhole(folder / file, *text)) return badInput(utf8(folder / file) + ": cannot be read", kind);
    }
    const ConfigReading dimensions = readCheckpointConfig(config);
    if (!dimensions.error.empty())
        return badInput(utf8(folder / "config.json") + ": " + dimensions.error, ConvertProblem::BadConfig);
    // The vocabulary is checked against the header's size, so config.json must be read first.
    const VocabularyReading vocabulary = readCheckpointVocabulary(vocab, dimensions.header.nVocab);
    if (!vocabulary.error.empty())
        return badInput(utf8(folder / "vocab.json") + ": " + vocabulary.error, ConvertProblem::BadVocabulary);

    std::map<std::string, Located> tensors;
    ConvertProblem kind = ConvertProblem::None;
    if (const std::string problem = locateTensors(folder, tensors, kind); !problem.empty()) return badInput(problem, kind);
    std::vector<std::pair<TensorLayout, Located>> plan;
    // The plan follows modelTensors' order, which is the order the loader reads. A shape must
    // equal the one the header implies, or both shapes are named in the error.
    for (const TensorLayout& layout : modelTensors(dimensions.header)) {
        const std::string name = checkpointNameOf(layout.name);
        const auto found = tensors.find(name);
        if (found == tensors.end()) return badInput(utf8(folder) + ": tensor \"" + name + "\" missing");
        const std::vector<std::uint64_t> expected = checkpointShapeOf(layout);
        if (found->second.tensor.shape != expected)
            return badInput(utf8(found->second.file) + ": tensor \"" + name + "\" is " +
                            shapeText(found->second.tensor.shape) + ", config.json gives " + shapeText(expected));
        plan.emplace_back(layout, found->second);
        // Erasing each matched tensor leaves only the unused ones for the check below.
        tensors.erase(found);
    }
    for (const auto& [name, where] : tensors) {
        if (!isTiedCheckpointTensor(name)) {
            return badInput(utf8(where.file) + ": tensor \"" + name + "\" is not a whisper tensor");
        }
    }

    // Everything is written at the part path and published under the output name only after a
    // successful write.
    PartFile part(pathOf(output));
    if (ConvertOutcome outcome = writeWhisperFile(part.path(), dimensions.header, vocabulary.tokens, plan, type, progress);
        outcome.exitCode != 0)
        return outcome;
    return part.publish(utf8(folder));
}
