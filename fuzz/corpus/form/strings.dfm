object A: TA
  Caption = 'Liev'#228' ylipaino'#13#10 +
    'It''s' + #$E4
  Items.Strings = (
    'one'
    'two')
  Tag = $7FFF
  Scale = -2.25e3
end
