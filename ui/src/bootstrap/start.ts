// Runs when the page script is evaluated, before any component: the remembered appearance goes on
// the root element and the boot screen is painted, so the first frame already looks right.
import { paintBootScreen } from "./bootScreen";
import { applyVisualBootstrap, readVisualBootstrap } from "./visualBootstrap";

const record = readVisualBootstrap();
applyVisualBootstrap(record);
const root = document.getElementById("root");
if (root) paintBootScreen(root, record.locale);
