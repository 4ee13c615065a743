import type { ResizeEdge } from "../host/api";

// The frameless window has no system border to resize it by: thin grips along its edges and
// corners hand a primary-button press to the window manager's resize from that edge.
const EDGES: readonly ResizeEdge[] = ["north", "south", "east", "west", "north-east", "north-west", "south-east", "south-west"];

export function ResizeEdges(props: { readonly onStartResize: (edge: ResizeEdge) => void }) {
  return (
    <>
      {EDGES.map((edge) => (
        <div
          key={edge}
          className={`window-resize-edge edge-${edge}`}
          aria-hidden="true"
          onMouseDown={(event) => {
            if (event.button !== 0) return;
            event.preventDefault();
            props.onStartResize(edge);
          }}
        />
      ))}
    </>
  );
}
