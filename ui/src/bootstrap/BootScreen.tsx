import type { Locale } from "../library/records";
import { bootTexts } from "./bootScreen";

export function BootScreen({ locale }: { locale: Locale }) {
  const texts = bootTexts(locale);
  return (
    <main className="kavri-boot" aria-label={texts.ariaLabel}>
      <section className="kavri-boot-window">
        <header>
          <span>Каври</span>
          <strong>_kavri.exe</strong>
        </header>
        <div className="kavri-boot-body">
          <div className="kavri-boot-logo">RSS</div>
          <div>
            <strong>{texts.title}</strong>
            <small>{texts.detail}</small>
            <i>
              <b />
            </i>
          </div>
        </div>
      </section>
    </main>
  );
}
