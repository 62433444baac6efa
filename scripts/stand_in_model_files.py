#!/usr/bin/env python3
"""Writes the table that test builds verify against: the real table with the generated test
models in place of the model files (their digests, the real names, sizes and paths). Never used
by the shipping program. Beside OUT it lays the
generated models out under the published names ("published/"), as a user's folder of model files
would hold them, for the mirror tests.

usage: stand_in_model_files.py TABLE TEST_MODELS_DIR OUT
"""
import hashlib
import pathlib
import sys

import model_files

# The generated model (scripts/make_test_models.py) each published name stands for.
STAND_INS = {
    "scrfd_10g_bnkps.onnx": "scrfd.onnx",
    "glintr100.onnx": "embedder.onnx",
    "ch_PP-OCRv5_det_mobile.onnx": "ocr_det.onnx",
    "latin_PP-OCRv5_rec_mobile.onnx": "ocr_rec.onnx",
    "ch_PP-OCRv5_rec_mobile.onnx": "ocr_rec.onnx",
    "cyrillic_PP-OCRv5_rec_mobile.onnx": "ocr_rec.onnx",
    "clip-vit-b-32-vision-quantized.onnx": "scene.onnx",
    "clip-vit-b-32-text-quantized.onnx": "text_encoder.onnx",
    "BiRefNet-general-bb_swin_v1_tiny-epoch_232.onnx": "segmenter.onnx",
}


def main():
    table, models, out = sys.argv[1:]
    rows = model_files.read(table)
    published = pathlib.Path(out).parent / "published"
    published.mkdir(parents=True, exist_ok=True)
    for row in rows:
        if row["file"] in STAND_INS:
            data = (pathlib.Path(models) / STAND_INS[row["file"]]).read_bytes()
            row["sha256"] = hashlib.sha256(data).hexdigest()
            row["state"] = "published"
            tmp = published / (row["file"] + ".tmp")
            tmp.write_bytes(data)
            tmp.replace(published / row["file"])
    model_files.write(rows, out)


if __name__ == "__main__":
    main()
