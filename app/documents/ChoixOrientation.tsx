// Portrait / landscape choice, used by the module tools, the record sheet, the settings and the preview.
import type { Orientation } from './orientation';
import './choixOrientation.css';

interface Props {
  valeur: Orientation;
  onChange: (o: Orientation) => void;
  /** Shown as "(Recommandé : …)" in the full form. */
  recommandee?: Orientation;
  compact?: boolean;
  nom?: string;
}

const LIBELLES: Record<Orientation, string> = { portrait: 'Portrait', landscape: 'Paysage' };

export function ChoixOrientation({
  valeur,
  onChange,
  recommandee,
  compact,
  nom = 'Orientation du document A4 (impression et PDF)',
}: Props) {
  return (
    <div className="v-orientation">
      <span>Orientation :</span>
      <div className="v-orientation__choix" role="radiogroup" aria-label={nom}>
        {(['portrait', 'landscape'] as const).map((o) => (
          <button key={o} type="button" role="radio" aria-checked={valeur === o} onClick={() => onChange(o)}>
            {LIBELLES[o]}
          </button>
        ))}
      </div>
      {!compact && recommandee && <span className="v-orientation__reco">(Recommandé : {LIBELLES[recommandee]})</span>}
    </div>
  );
}
