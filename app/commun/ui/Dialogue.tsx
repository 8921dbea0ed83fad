// Modal dialog on the native <dialog> element: focus is trapped, the rest of the page
// is inert and Escape asks to close (through `onFermer`).
import { useEffect, useRef, type ReactNode } from 'react';

interface Props {
  ouvert: boolean;
  nom: string;
  titre: string;
  onFermer: () => void;
  children: ReactNode;
  actions?: ReactNode;
  largeur?: number;
}

export function Dialogue({ ouvert, nom, titre, onFermer, children, actions, largeur = 460 }: Props) {
  const ref = useRef<HTMLDialogElement>(null);
  const fermer = useRef(onFermer);
  fermer.current = onFermer;

  useEffect(() => {
    const d = ref.current;
    if (!d) return;
    if (ouvert && !d.open) {
      try {
        d.showModal();
      } catch {
        d.setAttribute('open', '');
      }
    } else if (!ouvert && d.open) {
      d.close();
    }
  }, [ouvert]);

  useEffect(() => {
    const d = ref.current;
    if (!d) return;
    const annuler = (e: Event) => {
      e.preventDefault();
      fermer.current();
    };
    d.addEventListener('cancel', annuler);
    return () => d.removeEventListener('cancel', annuler);
  }, []);

  return (
    <dialog ref={ref} className="v-dialogue" aria-label={nom} aria-modal="true" style={{ maxWidth: largeur }}>
      {ouvert && (
        <div className="v-dialogue__corps">
          <h2 className="v-dialogue__titre">{titre}</h2>
          <div className="v-dialogue__contenu">{children}</div>
          {actions && <div className="v-dialogue__actions">{actions}</div>}
        </div>
      )}
    </dialog>
  );
}
