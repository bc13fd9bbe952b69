from collections.abc import Sequence

__all__ = ["transform_html", "mark_html"]

def transform_html(
    html: str,
    root_attributes: Sequence[str],
    all_attributes: Sequence[str],
    *,
    check_end_names: bool = False,
    track_added_attributes_for_tags_with_this_attribute: str | None = None,
) -> tuple[str, dict[str, list[str]]]: ...

# (segments, placeholders); each placeholder is (id, placeholder_html, added_attributes),
# and there is one more segment than placeholders.
def mark_html(
    html: str, root_attributes: Sequence[str], placeholder_attr: str
) -> tuple[list[str], list[tuple[str, str, list[str]]]]: ...
