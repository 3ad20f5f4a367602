/*
 * Turns a model file in the engine's binary format into a checkpoint folder containing
 * config.json, vocab.json and the weights, either as one safetensors file or as shards with an
 * index. The model file is read in order: the magic, eleven header fields, a mel filter table that
 * is skipped, the vocabulary, and then tensors until end of file. Token bytes are remapped through
 * byteLevelCharacter into UTF-8 JSON keys, and tensor values are re-encoded into the requested
 * dtype. The function returns an empty string on success or a message naming the file.
 */
#include "tests/model/checkpoint_writer.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include <ggml.h>
#include <nlohmann/json.hpp>

#include "model/model_layout.h"
#include "model/checkpoint_config.h"
#include "model/checkpoint_names.h"
#include "tests/model/safetensors_writer.h"

namespace fs = std::filesystem;

namespace {

// Reads raw values in host byte order without checking each read. A failed read leaves the stream
// in a failed state, which callers check afterwards.
struct Reader {
    std::ifstream in;
    std::int32_t i32() {
        std::int32_t value = 0;
        in.read(reinterpret_cast<char*>(&value), 4);
        return value;
    }
    std::string bytes(std::size_t count) {
        std::string text(count, '\0');
        in.read(text.data(), static_cast<std::streamsize>(count));
        return text;
    }
};

// Maps each byte to a code point and writes it as UTF-8. Code points below 0x80 take one byte and
// all others take two; for example, 0x100 becomes 0xC4 0x80.
std::string byteLevel(const std::string& bytes) {
    std::string text;
    for (const unsigned char byte : bytes) {
        const char32_t c = byteLevelCharacter(byte);
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

// F32 copies the four raw bytes and F16 converts through ggml. Any other dtype is written as BF16,
// the upper 16 bits of the float after rounding.
std::string encode(const std::vector<float>& values, TensorDtype dtype) {
    std::string data;
    for (const float value : values) {
        if (dtype == TensorDtype::F32) {
            data.append(reinterpret_cast<const char*>(&value), 4);
        } else if (dtype == TensorDtype::F16) {
            const ggml_fp16_t half = ggml_fp32_to_fp16(value);
            data.append(reinterpret_cast<const char*>(&half), 2);
        } else {
            std::uint32_t bits;
            std::memcpy(&bits, &value, 4);
            // Adding 0x7FFF plus bit 16 rounds ties to even. 0x3F808000 stays at 0x3F80, while
            // 0x3F818000 carries over to 0x3F82.
            bits += 0x7FFF + ((bits >> 16) & 1);  // round to nearest even
            const auto upper = static_cast<std::uint16_t>(bits >> 16);
            data.append(reinterpret_cast<const char*>(&upper), 2);
        }
    }
    return data;
}

}  // namespace

std::string writeCheckpointFrom(const std::string& modelPath, const std::string& folderName, const CheckpointShape& shape) {
    Reader model{std::ifstream(fs::u8path(modelPath), std::ios::binary)};
    // A file that cannot be opened or read fails here, because the stream is tested before the
    // magic is compared.
    if (!model.in || static_cast<std::uint32_t>(model.i32()) != kModelMagic) return modelPath + ": not a model file";
    ModelHeader h;
    // The eleven header fields, in the order they are stored in the file.
    for (std::int32_t* field : {&h.nVocab, &h.nAudioCtx, &h.nAudioState, &h.nAudioHead, &h.nAudioLayer, &h.nTextCtx,
                                &h.nTextState, &h.nTextHead, &h.nTextLayer, &h.nMels, &h.ftype})
        *field = model.i32();
    // Skips the mel filter table of rows × columns four-byte floats.
    const std::int32_t melRows = model.i32(), melColumns = model.i32();
    model.bytes(static_cast<std::size_t>(melRows) * static_cast<std::size_t>(melColumns) * 4);

    nlohmann::ordered_json vocab = nlohmann::ordered_json::object();
    const std::int32_t tokens = model.i32();
    std::set<std::string> used;
    for (std::int32_t id = 0; id < tokens; ++id) {
        std::string text = byteLevel(model.bytes(static_cast<std::size_t>(model.i32())));
        // Unused ids hold nothing in a test model; JSON keys must differ.
        if (text.empty() || !used.insert(text).second) text = "<" + std::to_string(id) + ">";
        vocab[text] = id;
    }
    // The two special tokens take the ids just after the stored tokens; 100 stored tokens put them
    // at 100 and 101.
    vocab["<|endoftext|>"] = tokens;
    vocab["<|startoftranscript|>"] = tokens + 1;

    std::map<std::string, TensorLayout> layouts;
    // Layouts expected for this header, keyed by name. They decide which tensor names are accepted
    // and what checkpoint shape each one gets.
    for (const TensorLayout& layout : modelTensors(h)) layouts[layout.name] = layout;
    std::vector<WrittenTensor> written;
    // Each tensor record holds its dimension count, name length and type, then the dimension
    // sizes, the name and the data.
    while (model.in.peek() != EOF) {
        const std::int32_t dims = model.i32(), nameLength = model.i32(), type = model.i32();
        std::vector<std::int64_t> ne(static_cast<std::size_t>(dims));
        std::int64_t count = 1;
        // The value count is the product of the sizes; sizes 384 and 80 give 30720 values.
        for (std::int64_t& size : ne) count *= (size = model.i32());
        const std::string name = model.bytes(static_cast<std::size_t>(nameLength));
        std::vector<float> values(static_cast<std::size_t>(count));
        // Type 0 is read as F32, and any other type as F16 widened to float.
        if (type == 0) {
            model.in.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(count * 4));
        } else {
            std::vector<ggml_fp16_t> halves(values.size());
            model.in.read(reinterpret_cast<char*>(halves.data()), static_cast<std::streamsize>(count * 2));
            ggml_fp16_to_fp32_row(halves.data(), values.data(), count);
        }
        // A failed read, or a name with no layout, stops the conversion. That check also means
        // layouts[name] below never adds a new entry.
        if (!model.in || !layouts.count(name)) return modelPath + ": cannot read tensor " + name;
        // The dtype is left empty here and filled in for every tensor after the loop.
        written.push_back({checkpointNameOf(name), "", checkpointShapeOf(layouts[name]), encode(values, shape.dtype)});
        if (name == "decoder.token_embedding.weight" && shape.tiedProjection) {
            // With a tied projection, the token embedding is written a second time as
            // proj_out.weight with the same shape and data.
            written.push_back({"proj_out.weight", "", written.back().shape, written.back().data});
        }
    }
    const char* dtypeName = shape.dtype == TensorDtype::F32 ? "F32" : shape.dtype == TensorDtype::F16 ? "F16" : "BF16";
    for (WrittenTensor& tensor : written) tensor.dtype = dtypeName;

    const fs::path folder = fs::u8path(folderName);
    fs::create_directories(folder);
    // max_length is half the text context, so 448 gives 224.
    const nlohmann::ordered_json config = {
        {"vocab_size", h.nVocab},          {"num_mel_bins", h.nMels},
        {"d_model", h.nAudioState},        {"encoder_layers", h.nAudioLayer},
        {"encoder_attention_heads", h.nAudioHead}, {"decoder_layers", h.nTextLayer},
        {"decoder_attention_heads", h.nTextHead},  {"max_source_positions", h.nAudioCtx},
        {"max_target_positions", h.nTextCtx},      {"max_length", h.nTextCtx / 2}};
    std::ofstream(folder / "config.json") << config.dump(2);
    std::ofstream(folder / "vocab.json") << vocab.dump();
    // A shard count of 0 or 1 gives a single model.safetensors and no index.
    if (shape.shards <= 1) {
        std::ofstream(folder / "model.safetensors", std::ios::binary) << safetensorsFile(written);
        return "";
    }
    nlohmann::ordered_json weightMap = nlohmann::ordered_json::object();
    // Ceiling division. Ten tensors over three shards gives 4 per shard, so the shards hold 4, 4
    // and 2.
    const std::size_t perShard = (written.size() + static_cast<std::size_t>(shape.shards) - 1) / shape.shards;
    for (int shard = 0; shard < shape.shards; ++shard) {
        char name[64];
        // Shard numbers start at 1 and are padded to five digits, as in
        // model-00001-of-00003.safetensors.
        std::snprintf(name, sizeof name, "model-%05d-of-%05d.safetensors", shard + 1, shape.shards);
        // Clamping to the vector's size makes the last shard stop at the final tensor.
        const auto first = written.begin() + static_cast<std::ptrdiff_t>(std::min(written.size(), shard * perShard));
        const auto last = written.begin() + static_cast<std::ptrdiff_t>(std::min(written.size(), (shard + 1) * perShard));
        const std::vector<WrittenTensor> part(first, last);
        // The index maps each tensor name to the file of the shard that holds it.
        for (const WrittenTensor& tensor : part) weightMap[tensor.name] = name;
        std::ofstream(folder / name, std::ios::binary) << safetensorsFile(part);
    }
    std::ofstream(folder / "model.safetensors.index.json") << nlohmann::ordered_json{{"weight_map", weightMap}}.dump(2);
    return "";
}
