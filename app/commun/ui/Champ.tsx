// Label-and-control frame. Field height and label gap follow the display preferences
// (--vestra-field-height, --vestra-label-gap).
import { useId, type ReactNode } from 'react';

interface Props {
  libelle: string;
  aide?: string;
  largeur?: string;
  children: (id: string, idAide?: string) => ReactNode;
}

export function Champ({ libelle, aide, largeur, children }: Props) {
  const id = useId();
  const idAide = aide ? `${id}-aide` : undefined;
  return (
    <div className="v-champ" style={largeur ? { flexBasis: largeur } : undefined}>
      <label className="v-champ__libelle" htmlFor={id}>
        {libelle}
      </label>
      {children(id, idAide)}
      {aide && (
        <p className="v-champ__aide" id={idAide}>
          {aide}
        </p>
      )}
    </div>
  );
}
