#!/usr/bin/env python3
"""Writes the small ONNX models the tests load, with predictable outputs.

usage: make_test_models.py OUT_DIR [--bench]

embedder.onnx  input.1 [1,3,112,112] -> embedding [1,512]; embedding[j] = 0.001*(j+1)*(m0+2*m1+3*m2),
               m_c the mean of channel c
detector.onnx  input.1 [1,3,64,64] -> score [1,1] (mean of all), peak [1,1] (max of all)
scrfd.onnx     the face detector's signature: input.1 [1,3,640,640] -> nine maps (scores, boxes,
               landmarks of strides 8, 16, 32); one anchor of stride 32 (row 5, column 5) scores
               the input's maximum, every other anchor 0; its box reaches 2 strides each way and
               its landmarks sit as on a frontal face
zero_dim.onnx  x [1] -> empty [1,0,8]
sequence.onnx  x [1] -> items, a sequence of two tensors
integer.onnx   x [1] -> count [1], int64: x cast to an integer
segmenter.onnx input [1,3,1024,1024] -> mask [1,1,1024,1024]; mask = 10 * the red plane
ocr_det.onnx   x [1,3,H,W] -> map [1,1,H,W]: the first (blue) plane turned back into blue / 255
ocr_rec.onnx   x [1,3,48,W] -> probs [1,W,3]: per column of the middle row, sigmoid(20 v) of the
               planes red, green, blue as classes blank, "a", " " (metadata character = "a")
ocr_rec_nochars.onnx  the same without the metadata
scene.onnx     the scene image encoder's signature: pixel_values [1,3,224,224] -> last_hidden_state
               [1,50,768] (zeros), image_embeds [1,512]: m0 - m1 - m2 at DOG_BUCKET, 0 elsewhere
               (m_c the mean of channel c), so that red pictures point at "a dog" and others away
text_encoder.onnx  the scene text encoder's signature: input_ids, attention_mask int64 [1,77] ->
               last_hidden_state [1,77,512], text_embeds [1,512]: per unmasked token a 1 at
               (id mod 510), summed
--bench writes only the benchmarks' models: bench_embedder.onnx, the embedder's signature with
about 260 MB of weights, and bench_text_encoder.onnx, the published scene text encoder's shapes
(12 layers, width 512, 8 heads, 77 tokens, 49,408-token vocabulary) quantized to 8-bit weights,
about 64 MB (the build runs both forms at once, so neither rewrites the other's files).
"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = [helper.make_opsetid("", 13)]


def save(graph, path):
    model = helper.make_model(graph, opset_imports=OPSET, producer_name="quillory-tests")
    model.ir_version = 8
    onnx.checker.check_model(model)
    tmp = "%s.%d.tmp" % (path, os.getpid())
    onnx.save(model, tmp)
    os.replace(tmp, path)


def embedder(path, hidden=None):
    x = helper.make_tensor_value_info("input.1", TensorProto.FLOAT, [1, 3, 112, 112])
    y = helper.make_tensor_value_info("embedding", TensorProto.FLOAT, [1, 512])
    if hidden is None:
        weights = np.array([[0.001 * (c + 1) * (j + 1) for j in range(512)] for c in range(3)], dtype=np.float32)
        nodes = [
            helper.make_node("ReduceMean", ["input.1"], ["means"], axes=[2, 3], keepdims=0),
            helper.make_node("MatMul", ["means", "w"], ["embedding"]),
        ]
        inits = [numpy_helper.from_array(weights, "w")]
    else:
        rng = np.random.default_rng(7)
        w1 = (rng.standard_normal((3 * 112 * 112, hidden), dtype=np.float32) * 0.01)
        w2 = (rng.standard_normal((hidden, 512), dtype=np.float32) * 0.01)
        nodes = [
            helper.make_node("Flatten", ["input.1"], ["flat"], axis=1),
            helper.make_node("MatMul", ["flat", "w1"], ["hidden"]),
            helper.make_node("MatMul", ["hidden", "w2"], ["embedding"]),
        ]
        inits = [numpy_helper.from_array(w1, "w1"), numpy_helper.from_array(w2, "w2")]
    save(helper.make_graph(nodes, "embedder", [x], [y], inits), path)


def detector(path):
    x = helper.make_tensor_value_info("input.1", TensorProto.FLOAT, [1, 3, 64, 64])
    outs = [helper.make_tensor_value_info(n, TensorProto.FLOAT, [1, 1]) for n in ("score", "peak")]
    nodes = [
        helper.make_node("Flatten", ["input.1"], ["flat"], axis=1),
        helper.make_node("ReduceMean", ["flat"], ["score"], axes=[1], keepdims=1),
        helper.make_node("ReduceMax", ["flat"], ["peak"], axes=[1], keepdims=1),
    ]
    save(helper.make_graph(nodes, "detector", [x], outs), path)


def scrfd(path):
    x = helper.make_tensor_value_info("input.1", TensorProto.FLOAT, [1, 3, 640, 640])
    nodes = [
        helper.make_node("Flatten", ["input.1"], ["flat"], axis=1),
        helper.make_node("ReduceMax", ["flat"], ["peak"], axes=[1], keepdims=1),
    ]
    inits, outs = [], []
    grids = [(8, 80), (16, 40), (32, 20)]
    face_anchor = 2 * (5 * 20 + 5)
    kps = [-0.8, -0.5, 0.8, -0.5, 0.0, 0.2, -0.6, 0.9, 0.6, 0.9]
    for kind, width in (("score", 1), ("bbox", 4), ("kps", 10)):
        for stride, grid in grids:
            n = 2 * grid * grid
            name = f"{kind}_{stride}"
            values = np.zeros((n, width), dtype=np.float32)
            if stride == 32:
                if kind == "score":
                    values[face_anchor, 0] = 1.0
                elif kind == "bbox":
                    values[face_anchor] = [2, 2, 2, 2]
                else:
                    values[face_anchor] = kps
            inits.append(numpy_helper.from_array(values, name + "_w"))
            if kind == "score":
                nodes.append(helper.make_node("Mul", [name + "_w", "peak"], [name]))
            else:
                nodes.append(helper.make_node("Identity", [name + "_w"], [name]))
            outs.append(helper.make_tensor_value_info(name, TensorProto.FLOAT, [n, width]))
    save(helper.make_graph(nodes, "scrfd", [x], outs, inits), path)


def zero_dim(path):
    x = helper.make_tensor_value_info("x", TensorProto.FLOAT, [1])
    y = helper.make_tensor_value_info("empty", TensorProto.FLOAT, [1, None, 8])
    shape = numpy_helper.from_array(np.array([1, 0, 8], dtype=np.int64), "shape")
    nodes = [
        helper.make_node("ConstantOfShape", ["shape"], ["zeros"]),
        helper.make_node("Add", ["zeros", "x"], ["empty"]),
    ]
    save(helper.make_graph(nodes, "zero_dim", [x], [y], [shape]), path)


def sequence(path):
    x = helper.make_tensor_value_info("x", TensorProto.FLOAT, [1])
    y = helper.make_tensor_sequence_value_info("items", TensorProto.FLOAT, [1])
    nodes = [helper.make_node("SequenceConstruct", ["x", "x"], ["items"])]
    save(helper.make_graph(nodes, "sequence", [x], [y]), path)


def integer(path):
    x = helper.make_tensor_value_info("x", TensorProto.FLOAT, [1])
    y = helper.make_tensor_value_info("count", TensorProto.INT64, [1])
    nodes = [helper.make_node("Cast", ["x"], ["count"], to=TensorProto.INT64)]
    save(helper.make_graph(nodes, "integer", [x], [y]), path)


def segmenter(path):
    x = helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 3, 1024, 1024])
    y = helper.make_tensor_value_info("mask", TensorProto.FLOAT, [1, 1, 1024, 1024])
    inits = [
        numpy_helper.from_array(np.array([0], dtype=np.int64), "starts"),
        numpy_helper.from_array(np.array([1], dtype=np.int64), "ends"),
        numpy_helper.from_array(np.array([1], dtype=np.int64), "axes"),
        numpy_helper.from_array(np.array(10.0, dtype=np.float32), "gain"),
    ]
    nodes = [
        helper.make_node("Slice", ["input", "starts", "ends", "axes"], ["red"]),
        helper.make_node("Mul", ["red", "gain"], ["mask"]),
    ]
    save(helper.make_graph(nodes, "segmenter", [x], [y], inits), path)


def ocr_det(path):
    x = helper.make_tensor_value_info("x", TensorProto.FLOAT, [1, 3, None, None])
    y = helper.make_tensor_value_info("map", TensorProto.FLOAT, [1, 1, None, None])
    inits = [numpy_helper.from_array(np.array(v, dtype=np.int64), n)
             for n, v in (("starts", [0]), ("ends", [1]), ("axes", [1]))]
    inits += [numpy_helper.from_array(np.array(0.229, dtype=np.float32), "std"),
              numpy_helper.from_array(np.array(0.485, dtype=np.float32), "mean")]
    nodes = [
        helper.make_node("Slice", ["x", "starts", "ends", "axes"], ["blue"]),
        helper.make_node("Mul", ["blue", "std"], ["scaled"]),
        helper.make_node("Add", ["scaled", "mean"], ["map"]),
    ]
    save(helper.make_graph(nodes, "ocr_det", [x], [y], inits), path)


def ocr_rec(path, characters):
    x = helper.make_tensor_value_info("x", TensorProto.FLOAT, [1, 3, 48, None])
    y = helper.make_tensor_value_info("probs", TensorProto.FLOAT, [1, None, 3])
    inits = [numpy_helper.from_array(np.array(v, dtype=np.int64), n)
             for n, v in (("starts", [24]), ("ends", [25]), ("axes", [2]), ("order", [2, 1, 0]))]
    inits.append(numpy_helper.from_array(np.array(20.0, dtype=np.float32), "k"))
    nodes = [
        helper.make_node("Slice", ["x", "starts", "ends", "axes"], ["row"]),
        helper.make_node("Squeeze", ["row", "axes"], ["planes"]),
        helper.make_node("Gather", ["planes", "order"], ["classes"], axis=1),
        helper.make_node("Transpose", ["classes"], ["steps"], perm=[0, 2, 1]),
        helper.make_node("Mul", ["steps", "k"], ["sharp"]),
        helper.make_node("Sigmoid", ["sharp"], ["probs"]),
    ]
    model = helper.make_model(helper.make_graph(nodes, "ocr_rec", [x], [y], inits), opset_imports=OPSET,
                              producer_name="quillory-tests")
    model.ir_version = 8
    if characters is not None:
        helper.set_model_props(model, {"character": characters})
    onnx.checker.check_model(model)
    tmp = "%s.%d.tmp" % (path, os.getpid())
    onnx.save(model, tmp)
    os.replace(tmp, path)


# The token bucket (id mod 510) that among the labels' prompts only "a dog" holds: the stand-in
# scene model points red pictures at it.
DOG_BUCKET = 1929 % 510


def scene(path):
    x = helper.make_tensor_value_info("pixel_values", TensorProto.FLOAT, [1, 3, 224, 224])
    hidden = helper.make_tensor_value_info("last_hidden_state", TensorProto.FLOAT, [1, 50, 768])
    y = helper.make_tensor_value_info("image_embeds", TensorProto.FLOAT, [1, 512])
    weights = np.zeros((3, 512), dtype=np.float32)
    weights[:, DOG_BUCKET] = [1, -1, -1]
    inits = [numpy_helper.from_array(weights, "w"),
             numpy_helper.from_array(np.array([1, 50, 768], dtype=np.int64), "hidden_shape")]
    nodes = [
        helper.make_node("ConstantOfShape", ["hidden_shape"], ["last_hidden_state"]),
        helper.make_node("ReduceMean", ["pixel_values"], ["means"], axes=[2, 3], keepdims=0),
        helper.make_node("MatMul", ["means", "w"], ["image_embeds"]),
    ]
    save(helper.make_graph(nodes, "scene", [x], [hidden, y], inits), path)


def text_encoder(path):
    ids = helper.make_tensor_value_info("input_ids", TensorProto.INT64, [1, 77])
    mask = helper.make_tensor_value_info("attention_mask", TensorProto.INT64, [1, 77])
    hidden = helper.make_tensor_value_info("last_hidden_state", TensorProto.FLOAT, [1, 77, 512])
    y = helper.make_tensor_value_info("text_embeds", TensorProto.FLOAT, [1, 512])
    inits = [
        numpy_helper.from_array(np.array(510, dtype=np.int64), "buckets"),
        numpy_helper.from_array(np.array(512, dtype=np.int64), "depth"),
        numpy_helper.from_array(np.array([0, 1], dtype=np.float32), "off_on"),
        numpy_helper.from_array(np.array([2], dtype=np.int64), "last_axis"),
        numpy_helper.from_array(np.array([1], dtype=np.int64), "token_axis"),
    ]
    nodes = [
        helper.make_node("Mod", ["input_ids", "buckets"], ["bucket"]),
        helper.make_node("OneHot", ["bucket", "depth", "off_on"], ["hot"], axis=-1),
        helper.make_node("Cast", ["attention_mask"], ["kept"], to=TensorProto.FLOAT),
        helper.make_node("Unsqueeze", ["kept", "last_axis"], ["kept_column"]),
        helper.make_node("Mul", ["hot", "kept_column"], ["last_hidden_state"]),
        helper.make_node("ReduceSum", ["last_hidden_state", "token_axis"], ["text_embeds"], keepdims=0),
    ]
    save(helper.make_graph(nodes, "text_encoder", [ids, mask], [hidden, y], inits), path)


def bench_text_encoder(path):
    """The published scene text encoder's shapes with random weights, quantized as its export is
    (8-bit weights, activations quantized at run time): 12 layers of width 512 with 8 heads and a
    2048-wide MLP over 77 tokens of a 49,408-token vocabulary, then a 512 x 512 projection."""
    rng = np.random.default_rng(11)
    width, heads, layers, context, vocab = 512, 8, 12, 77, 49408
    inits, nodes = [], []

    def const(name, value):
        inits.append(numpy_helper.from_array(np.asarray(value), name))
        return name

    def quantized(name, weights):
        scale = np.float32(np.abs(weights).max() / 127)
        const(name + "_q", np.round(weights / scale).astype(np.int8))
        const(name + "_scale", np.array(scale, dtype=np.float32))
        return name

    def linear(x, name, rows, cols, out):
        w = quantized(name, (rng.standard_normal((rows, cols), dtype=np.float32) * 0.02))
        bias = const(name + "_b", np.zeros(cols, dtype=np.float32))
        nodes.extend([
            helper.make_node("DynamicQuantizeLinear", [x], [out + "_xq", out + "_xs", out + "_xz"]),
            helper.make_node("MatMulInteger", [out + "_xq", w + "_q", out + "_xz", "zero_i8"], [out + "_i32"]),
            helper.make_node("Cast", [out + "_i32"], [out + "_f"], to=TensorProto.FLOAT),
            helper.make_node("Mul", [out + "_xs", w + "_scale"], [out + "_s"]),
            helper.make_node("Mul", [out + "_f", out + "_s"], [out + "_m"]),
            helper.make_node("Add", [out + "_m", bias], [out]),
        ])
        return out

    def norm(x, name):
        nodes.append(helper.make_node("LayerNormalization", [x, const(name + "_g", np.ones(width, dtype=np.float32)),
                                                             const(name + "_b", np.zeros(width, dtype=np.float32))],
                                      [name], axis=-1, epsilon=1e-5))
        return name

    const("zero_i8", np.array(0, dtype=np.int8))
    table = quantized("tokens", rng.standard_normal((vocab, width), dtype=np.float32) * 0.02)
    causal = np.triu(np.full((context, context), -1e4, dtype=np.float32), 1)
    nodes.extend([
        helper.make_node("Gather", [table + "_q", "input_ids"], ["tok_q"]),
        helper.make_node("DequantizeLinear", ["tok_q", table + "_scale", "zero_i8"], ["tok"]),
        helper.make_node("Add", ["tok", const("positions", rng.standard_normal((context, width), dtype=np.float32) * 0.01)],
                         ["x0"]),
        helper.make_node("Cast", ["attention_mask"], ["mask_f"], to=TensorProto.FLOAT),
        helper.make_node("Sub", [const("one", np.array(1, dtype=np.float32)), "mask_f"], ["masked"]),
        helper.make_node("Mul", ["masked", const("minus", np.array(-1e4, dtype=np.float32))], ["pad_bias"]),
        helper.make_node("Reshape", ["pad_bias", const("pad_shape", np.array([1, 1, 1, context], dtype=np.int64))],
                         ["pad_bias4"]),
        helper.make_node("Add", ["pad_bias4", const("causal", causal)], ["attention_bias"]),
    ])
    heads_shape = const("heads_shape", np.array([1, context, heads, width // heads], dtype=np.int64))
    flat_shape = const("flat_shape", np.array([1, context, width], dtype=np.int64))
    x = "x0"
    for layer in range(layers):
        n = f"l{layer}"
        h = norm(x, n + "_ln1")
        q, k, v = (linear(h, f"{n}_{part}", width, width, f"{n}_{part}_out") for part in "qkv")
        for part, perm in (("q", [0, 2, 1, 3]), ("k", [0, 2, 3, 1]), ("v", [0, 2, 1, 3])):
            nodes.append(helper.make_node("Reshape", [f"{n}_{part}_out", heads_shape], [f"{n}_{part}_h"]))
            nodes.append(helper.make_node("Transpose", [f"{n}_{part}_h"], [f"{n}_{part}_t"], perm=perm))
        nodes.extend([
            helper.make_node("MatMul", [n + "_q_t", n + "_k_t"], [n + "_scores"]),
            helper.make_node("Mul", [n + "_scores", const(n + "_scale", np.array(0.125, dtype=np.float32))], [n + "_scaled"]),
            helper.make_node("Add", [n + "_scaled", "attention_bias"], [n + "_biased"]),
            helper.make_node("Softmax", [n + "_biased"], [n + "_probs"], axis=-1),
            helper.make_node("MatMul", [n + "_probs", n + "_v_t"], [n + "_ctx"]),
            helper.make_node("Transpose", [n + "_ctx"], [n + "_ctx_t"], perm=[0, 2, 1, 3]),
            helper.make_node("Reshape", [n + "_ctx_t", flat_shape], [n + "_ctx_flat"]),
        ])
        attended = linear(n + "_ctx_flat", n + "_o", width, width, n + "_attended")
        nodes.append(helper.make_node("Add", [x, attended], [n + "_x1"]))
        h = norm(n + "_x1", n + "_ln2")
        up = linear(h, n + "_fc1", width, 4 * width, n + "_up")
        nodes.extend([
            helper.make_node("Mul", [up, const(n + "_gelu", np.array(1.702, dtype=np.float32))], [n + "_up_k"]),
            helper.make_node("Sigmoid", [n + "_up_k"], [n + "_gate"]),
            helper.make_node("Mul", [up, n + "_gate"], [n + "_act"]),
        ])
        down = linear(n + "_act", n + "_fc2", 4 * width, width, n + "_down")
        nodes.append(helper.make_node("Add", [n + "_x1", down], [n + "_x2"]))
        x = n + "_x2"
    hidden = norm(x, "last_hidden_state")
    nodes.extend([
        helper.make_node("ArgMax", ["input_ids"], ["end_at"], axis=1, keepdims=0),
        helper.make_node("Gather", [hidden, "end_at"], ["pooled3"], axis=1),
        helper.make_node("Reshape", ["pooled3", const("pooled_shape", np.array([1, width], dtype=np.int64))], ["pooled"]),
    ])
    linear("pooled", "projection", width, width, "text_embeds")
    ids = helper.make_tensor_value_info("input_ids", TensorProto.INT64, [1, context])
    mask = helper.make_tensor_value_info("attention_mask", TensorProto.INT64, [1, context])
    outs = [helper.make_tensor_value_info("last_hidden_state", TensorProto.FLOAT, [1, context, width]),
            helper.make_tensor_value_info("text_embeds", TensorProto.FLOAT, [1, width])]
    model = helper.make_model(helper.make_graph(nodes, "bench_text_encoder", [ids, mask], outs, inits),
                              opset_imports=[helper.make_opsetid("", 17)], producer_name="quillory-tests")
    model.ir_version = 8
    onnx.checker.check_model(model)
    tmp = "%s.%d.tmp" % (path, os.getpid())
    onnx.save(model, tmp)
    os.replace(tmp, path)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    if "--bench" in sys.argv[2:]:
        embedder(os.path.join(out, "bench_embedder.onnx"), hidden=1728)
        bench_text_encoder(os.path.join(out, "bench_text_encoder.onnx"))
        return
    embedder(os.path.join(out, "embedder.onnx"))
    detector(os.path.join(out, "detector.onnx"))
    scrfd(os.path.join(out, "scrfd.onnx"))
    zero_dim(os.path.join(out, "zero_dim.onnx"))
    sequence(os.path.join(out, "sequence.onnx"))
    integer(os.path.join(out, "integer.onnx"))
    segmenter(os.path.join(out, "segmenter.onnx"))
    ocr_det(os.path.join(out, "ocr_det.onnx"))
    ocr_rec(os.path.join(out, "ocr_rec.onnx"), "a")
    ocr_rec(os.path.join(out, "ocr_rec_nochars.onnx"), None)
    scene(os.path.join(out, "scene.onnx"))
    text_encoder(os.path.join(out, "text_encoder.onnx"))


if __name__ == "__main__":
    main()
