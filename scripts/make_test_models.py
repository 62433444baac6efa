#!/usr/bin/env python3
"""Writes the small ONNX models the tests load, with predictable outputs.

usage: make_test_models.py OUT_DIR [--bench]

embedder.onnx  input.1 [1,3,112,112] -> embedding [1,512]; embedding[j] = 0.001*(j+1)*(m0+2*m1+3*m2),
               m_c the mean of channel c
detector.onnx  input.1 [1,3,64,64] -> score [1,1] (mean of all), peak [1,1] (max of all)
zero_dim.onnx  x [1] -> empty [1,0,8]
sequence.onnx  x [1] -> items, a sequence of two tensors
segmenter.onnx input [1,3,1024,1024] -> mask [1,1,1024,1024]; mask = 10 * the red plane
--bench adds bench_embedder.onnx: the embedder's signature with about 260 MB of weights.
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
    tmp = path + ".tmp"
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


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    embedder(os.path.join(out, "embedder.onnx"))
    detector(os.path.join(out, "detector.onnx"))
    zero_dim(os.path.join(out, "zero_dim.onnx"))
    sequence(os.path.join(out, "sequence.onnx"))
    segmenter(os.path.join(out, "segmenter.onnx"))
    if "--bench" in sys.argv[2:]:
        embedder(os.path.join(out, "bench_embedder.onnx"), hidden=1728)


if __name__ == "__main__":
    main()
