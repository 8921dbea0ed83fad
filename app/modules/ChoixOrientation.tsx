// Portrait / landscape choice of a kind of A4 document, remembered on this device.
import { useState } from 'react';
import {
  memoriserOrientation, nomCourtOrientation, orientationMemorisee, orientationRecommandee, type Orientation, type TypeDocument,
} from '../documents/orientation';

export function ChoixOrientation({ type, compact = false }: { type: TypeDocument; compact?: boolean }) {
  const [courante, setCourante] = useState<Orientation>(() => orientationMemorisee(type));
  const choisir = (o: Orientation) => {
    memoriserOrientation(type, o);
    setCourante(o);
  };
  return (
    <div className="m-orientation" role="radiogroup" aria-label="Orientation du document A4 (impression et PDF)">
      <span className="m-orientation__legende">Orientation :</span>
      {(['portrait', 'landscape'] as const).map((o) => (
        <button key={o} type="button" role="radio" aria-checked={courante === o}
          className={courante === o ? 'm-orientation__choix m-orientation__choix--actif' : 'm-orientation__choix'}
          onClick={() => choisir(o)}>{nomCourtOrientation(o)}</button>
      ))}
      {!compact && <span className="m-orientation__conseil v-doux">(Recommandé : {nomCourtOrientation(orientationRecommandee(type))})</span>}
    </div>
  );
}
