/*
 * Lists every tensor a legacy whisper file holds, with its name, shape and how its element type is
 * chosen, derived from the header alone. The encoder's positional embedding, two convolutions and
 * final norm come first, then each encoder block. The decoder's embeddings, final norm and blocks
 * follow. The helpers append one norm, MLP or attention group at a time with the block prefix, and
 * each MLP is four times as wide as the state inside.
 */
#include "model/model_layout.h"

namespace {

void add(std::vector<TensorLayout>& out, std::string name, std::vector<std::int64_t> ne, TensorKind kind) {
    // The name and shape are moved into the new entry.
    out.push_back({std::move(name), std::move(ne), kind});
}

// Self- or cross-attention of one block: query, key (no bias), value, out.
void addAttention(std::vector<TensorLayout>& out, const std::string& prefix, std::int64_t state) {
    // The key has no bias, so each attention group adds seven tensors, all sized by one state.
    add(out, prefix + ".query.weight", {state, state}, TensorKind::Weight);
    add(out, prefix + ".query.bias", {state}, TensorKind::F32);
    add(out, prefix + ".key.weight", {state, state}, TensorKind::Weight);
    add(out, prefix + ".value.weight", {state, state}, TensorKind::Weight);
    add(out, prefix + ".value.bias", {state}, TensorKind::F32);
    add(out, prefix + ".out.weight", {state, state}, TensorKind::Weight);
    add(out, prefix + ".out.bias", {state}, TensorKind::F32);
}

void addNorm(std::vector<TensorLayout>& out, const std::string& prefix, std::int64_t state) {
    add(out, prefix + ".weight", {state}, TensorKind::F32);
    add(out, prefix + ".bias", {state}, TensorKind::F32);
}

void addMlp(std::vector<TensorLayout>& out, const std::string& prefix, std::int64_t state) {
    // The MLP widens to 4 * state and back: state 384 gives a {384, 1536} then a {1536, 384}
    // matrix, innermost dimension first.
    add(out, prefix + ".0.weight", {state, 4 * state}, TensorKind::Weight);
    add(out, prefix + ".0.bias", {4 * state}, TensorKind::F32);
    add(out, prefix + ".2.weight", {4 * state, state}, TensorKind::Weight);
    add(out, prefix + ".2.bias", {state}, TensorKind::F32);
}

}  // namespace

// Each encoder block adds 2 + 4 + 2 + 7 = 15 tensors, and each decoder block adds those 15 plus 2
// + 7 for cross-attention, 24 in all.
std::vector<TensorLayout> modelTensors(const ModelHeader& h) {
    std::vector<TensorLayout> out;
    const std::int64_t audio = h.nAudioState;
    const std::int64_t text = h.nTextState;

    add(out, "encoder.positional_embedding", {audio, h.nAudioCtx}, TensorKind::F32);
    // Width-3 kernels over nMels input channels here and over audio channels in conv2.
    add(out, "encoder.conv1.weight", {3, h.nMels, audio}, TensorKind::Conv);
    // The conv biases are stored as 2-D {1, audio}, not 1-D.
    add(out, "encoder.conv1.bias", {1, audio}, TensorKind::F32);
    add(out, "encoder.conv2.weight", {3, audio, audio}, TensorKind::Conv);
    add(out, "encoder.conv2.bias", {1, audio}, TensorKind::F32);
    addNorm(out, "encoder.ln_post", audio);
    // A layer count of zero or less adds no blocks.
    for (int i = 0; i < h.nAudioLayer; ++i) {
        const std::string block = "encoder.blocks." + std::to_string(i);
        addNorm(out, block + ".mlp_ln", audio);
        addMlp(out, block + ".mlp", audio);
        addNorm(out, block + ".attn_ln", audio);
        addAttention(out, block + ".attn", audio);
    }

    add(out, "decoder.positional_embedding", {text, h.nTextCtx}, TensorKind::F32);
    add(out, "decoder.token_embedding.weight", {text, h.nVocab}, TensorKind::Weight);
    addNorm(out, "decoder.ln", text);
    for (int i = 0; i < h.nTextLayer; ++i) {
        const std::string block = "decoder.blocks." + std::to_string(i);
        addNorm(out, block + ".mlp_ln", text);
        addMlp(out, block + ".mlp", text);
        addNorm(out, block + ".attn_ln", text);
        addAttention(out, block + ".attn", text);
        addNorm(out, block + ".cross_attn_ln", text);
        addAttention(out, block + ".cross_attn", text);
    }
    return out;
}

// An empty shape gives 1; {3, 80, 384} gives 3 * 80 * 384 = 92,160.
std::int64_t elementCount(const TensorLayout& tensor) {
    std::int64_t n = 1;
    for (std::int64_t d : tensor.ne) n *= d;
    return n;
}
